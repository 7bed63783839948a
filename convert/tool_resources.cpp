#include "convert/tool_resources.h"

#include "base/app_error.h"
#include "convert/conversion_script.h"
#include "base/file_utilities.h"

#include <QFile>

namespace {
constexpr int ResourceNotFound = 326;
}

QByteArray LoadToolResource(int id)
{
    QFile resource(QStringLiteral(":/tools/%1").arg(id));
    if (!resource.open(QIODevice::ReadOnly))
        throw AppError(ResourceNotFound, QStringLiteral("Resource with identifier '%1' not found").arg(id));
    return resource.readAll();
}

void StageTool(const QByteArray &image, const QString &path)
{
    if (PathExists(path))
        return;
    WriteBinaryFile(image, path);
    if (!QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        throw AppError(ErrorNumber::PermissionDenied);
}

void StageTools(const QString &tempFolder, PathStyle style)
{
    StageTool(LoadToolResource(ToolResource::Lame), TempFilePath(tempFolder, LameFileName(style), style));
    StageTool(LoadToolResource(ToolResource::Aacenc), TempFilePath(tempFolder, AacencFileName(style), style));
}
