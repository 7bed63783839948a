// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/tool_resources.h"

#include "base/app_error.h"
#include "convert/conversion_script.h"

#include <QFile>

namespace {
// The error number thrown when no embedded resource has the requested id.
constexpr int ResourceNotFound = 326;
}

QByteArray LoadToolResource(int id)
{
    // Resources are looked up by number under ":/tools/", so id 102 reads ":/tools/102".
    QFile resource(QStringLiteral(":/tools/%1").arg(id));
    if (!resource.open(QIODevice::ReadOnly))
        throw AppError(ResourceNotFound, QStringLiteral("Resource with identifier '%1' not found").arg(id));
    return resource.readAll();
}

StagedFile StageTool(const QByteArray &image, const QString &path)
{
    return StageFile(image, path, 0700, ExistingFile::KeepWhenTrusted);
}

StagedFile StageTools(const QString &tempFolder, PathStyle style, const QString &decoderSource)
{
    // The decoder is loaded before either tool is staged, so if loading throws, nothing has been
    // written to TEMP yet.
    const QByteArray decoder = LoadInstalledDecoder(decoderSource);
    const StagedFile lame = StageTool(decoder, TempFilePath(tempFolder, LameFileName(style), style));
    const StagedFile aacenc
        = StageTool(LoadToolResource(ToolResource::Aacenc), TempFilePath(tempFolder, AacencFileName(style), style));
    // Both tools are staged even when the first one is foreign. The result is Ours only when both
    // are.
    return lame == StagedFile::Ours && aacenc == StagedFile::Ours ? StagedFile::Ours : StagedFile::Foreign;
}
