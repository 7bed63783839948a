// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's file list: removing, clearing and carrying items, and the
// four ways of filling it.
#include "form1.h"

#include "base/app_error.h"
#include "base/dialogs.h"
#include "base/error_trap.h"
#include "folder_picker.h"
#include "base/settings.h"
#include "filelist/add_operations.h"
#include "filelist/file_list_model.h"
#include "filelist/sample_files.h"

#include <QDir>
#include <QDropEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QPixmap>
#include <QTreeView>
#include <QUrl>

namespace {
// The code ListView1_KeyDown expects for Delete; fileListEvent maps Qt::Key_Delete to it.
constexpr int DeleteKeyCode = 46;
// The open-file dialog's error for a selection that does not fit its buffer.
constexpr int SelectionTooLarge = 20476;
// Screen rows above and below which carrying an item scrolls the list along.
constexpr int ScrollUpAbove = 305;
// Compared with the pointer's y on the screen, not in the list: between 305 and 364, carrying does
// not scroll.
constexpr int ScrollDownFrom = 365;

QString NothingFoundText(const QString &extension, const QString &folder)
{
    // "*" means every file, giving "No files were found in ..."; "mp3" gives "No .mp3 files were
    // found in ... or the folders in it."
    const QString files = extension == QLatin1String("*")
        ? QStringLiteral("No files")
        : QStringLiteral("No .") + extension + QStringLiteral(" files");
    return files + QStringLiteral(" were found in ") + folder + QStringLiteral(" or the folders in it.");
}
} // namespace

void Form1::connectFileList()
{
    // Both are filtered: key presses reach the view, while mouse and drag events reach its
    // viewport.
    ListView1->installEventFilter(this);
    ListView1->viewport()->installEventFilter(this);
    // Tracking sends mouse moves with no button held, so ListView1_MouseMove resets the pointer
    // even when nothing is carried.
    ListView1->viewport()->setMouseTracking(true);
    ListView1->setAcceptDrops(true);
    // The view's own drag is off. Items are carried by the mouse handlers here, and only drops
    // from outside are taken.
    ListView1->setDragEnabled(false);
    connect(PushButton1, &QPushButton::clicked, this, [this] { PushButton1_Click(); });
    connect(PushButton3, &QPushButton::clicked, this, [this] { PushButton3_Click(); });
    connect(PushButton7, &QPushButton::clicked, this, [this] { PushButton7_Click(); });
    connect(PushButton8, &QPushButton::clicked, this, [this] { PushButton8_Click(); });
}

bool Form1::fileListEvent(QObject *watched, QEvent *event)
{
    if (watched == ListView1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Only Delete is handled; other keys return false and reach the view, which moves through
        // the list with them.
        if (key == Qt::Key_Delete) {
            RunUntrappedHandler(dialogs_, procedureText("ListView1_KeyDown"),
                                [this] { ListView1_KeyDown(DeleteKeyCode); });
            // Consumed so that the view does not also act on Delete.
            return true;
        }
        return false;
    }
    // Non-key events on the view itself are left to it.
    if (watched != ListView1->viewport())
        return false;

    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        // IsDragging is set on any press, even below the last item; only a press on an item makes
        // it current and sets the drag pointer.
        ListView1_MouseDown();
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const QModelIndex item = ListView1->indexAt(mouse->position().toPoint());
        if (item.isValid()) {
            // Made current before ListView1_ItemClick, which takes the current index as the
            // carried item.
            ListView1->selectionModel()->setCurrentIndex(item, QItemSelectionModel::ClearAndSelect);
            RunUntrappedHandler(dialogs_, procedureText("ListView1_ItemClick"), [this] { ListView1_ItemClick(); });
        }
        // Returns false so that the view still handles the press.
        return false;
    }
    case QEvent::MouseMove: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        RunUntrappedHandler(dialogs_, procedureText("ListView1_MouseMove"), [&] {
            // The viewport position finds the hovered item; the screen y decides scrolling.
            ListView1_MouseMove(mouse->position().toPoint(), qRound(mouse->globalPosition().y()));
        });
        // While an item is carried, the view must not move the selection itself.
        return IsDragging;
    }
    // Carrying ends on any release, and the viewport pointer is reset.
    case QEvent::MouseButtonRelease: ListView1_MouseUp(); return false;
    case QEvent::MouseButtonDblClick:
        RunUntrappedHandler(dialogs_, procedureText("ListView1_DblClick"), [this] { ListView1_DblClick(); });
        // Consumed so that the view does not act on the double-click itself; the press before it
        // has already selected the item under the pointer.
        return true;
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *drag = static_cast<QDropEvent *>(event);
        if (ListView1_OLEDragOver(drag->mimeData()))
            drag->acceptProposedAction();
        else
            drag->ignore();
        // Consumed so that the view's own drag handling never sees these events.
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        // A refused drop is consumed without being accepted, so the source sees no action taken.
        if (!ListView1_OLEDragOver(drop->mimeData()))
            return true;
        QStringList paths;
        // Only local files get this far, so each URL has a path.
        for (const QUrl &url : drop->mimeData()->urls())
            paths << url.toLocalFile();
        drop->acceptProposedAction();
        openPaths(paths);
        return true;
    }
    default: return false;
    }
}

int Form1::selectedIndex() const
{
    const QModelIndexList selected = ListView1->selectionModel()->selectedRows();
    // The list model's calls here take 1-based positions: row 0 gives 1, and 0 means nothing is
    // selected.
    return selected.isEmpty() ? 0 : selected.first().row() + 1;
}

void Form1::removeSelectedItem()
{
    // Nothing is removed while busy (a conversion run or a folder walk) or from an empty list.
    if (mousePointer_ == MousePointer::Busy || fileList_->count() == 0)
        return;
    // With nothing selected there is nothing to remove.
    const int index = selectedIndex();
    if (index > 0)
        fileList_->remove(index);
}

void Form1::ListView1_DblClick()
{
    removeSelectedItem();
}

void Form1::ListView1_KeyDown(int keyCode)
{
    if (keyCode == DeleteKeyCode)
        removeSelectedItem();
}

void Form1::PushButton7_Click()
{
    ErrorTrap trap(dialogs_, procedureText("PushButton7_Click"));
    // Clearing is refused while busy, as removal is.
    if (trap.test(100, [&] { return mousePointer_ == MousePointer::Busy; }))
        return;
    trap.run(102, [&] { fileList_->clear(); });
}

void Form1::ListView1_MouseDown()
{
    IsDragging = true;
}

void Form1::ListView1_ItemClick()
{
    // drag.ico is read from the application folder again on each item click.
    const QPixmap dragPicture(services_.applicationFolder + QStringLiteral("/drag.ico"), "ICO");
    // Without a readable drag picture the closed hand shows that an item is carried.
    ListView1->viewport()->setCursor(dragPicture.isNull() ? QCursor(Qt::ClosedHandCursor) : QCursor(dragPicture));
    // A persistent index becomes invalid if its row is removed, which ListView1_MouseMove checks
    // before carrying.
    DragItem = ListView1->selectionModel()->currentIndex();
}

void Form1::ListView1_MouseMove(const QPoint &position, int screenY)
{
    if (mousePointer_ != MousePointer::Busy)
        setMousePointer(MousePointer::Default);
    if (!IsDragging)
        return;
    const QModelIndex hover = ListView1->indexAt(position);
    // Nothing is carried over empty space, or when the carried row has gone.
    if (!hover.isValid() || !DragItem.isValid())
        return;
    const int hoverIndex = hover.row() + 1;
    const int dragIndex = DragItem.row() + 1;
    // Equal texts need no swap. This covers the carried item over itself, but also two entries
    // with the same path, which are never swapped.
    if (fileList_->text(hoverIndex) == fileList_->text(dragIndex))
        return;

    const QString carried = fileList_->text(dragIndex);
    // The two items swap texts: carrying item 2 onto item 3 makes the list read 1, 3, 2.
    fileList_->setText(dragIndex, fileList_->text(hoverIndex));
    fileList_->setText(hoverIndex, carried);
    ListView1->selectionModel()->setCurrentIndex(hover, QItemSelectionModel::ClearAndSelect);
    // The hovered row is now the carried one, so further moves continue from there.
    DragItem = hover;

    // Scrolls to the item beyond the hovered one: upward near the top of the screen, downward from
    // row 365. The bounds keep the target in the list, so the first item never scrolls up and the
    // last never scrolls down.
    if (screenY < ScrollUpAbove && hoverIndex >= 2)
        ListView1->scrollTo(fileList_->index(hoverIndex - 2));
    else if (screenY >= ScrollDownFrom && hoverIndex + 1 <= fileList_->count())
        ListView1->scrollTo(fileList_->index(hoverIndex));
}

void Form1::ListView1_MouseUp()
{
    IsDragging = false;
    // The arrow is set explicitly, replacing the drag pointer that ListView1_ItemClick put on the
    // viewport.
    ListView1->viewport()->setCursor(Qt::ArrowCursor);
}

bool Form1::ListView1_OLEDragOver(const QMimeData *dragged) const
{
    // A null drag, or one without URLs, is refused.
    if (!dragged || !dragged->hasUrls())
        return false;
    const QList<QUrl> urls = dragged->urls();
    // A single non-local URL refuses the whole drag.
    return std::all_of(urls.begin(), urls.end(), [](const QUrl &url) { return url.isLocalFile(); });
}

void Form1::appendToList(const QStringList &paths)
{
    fileList_->append(paths);
}

void Form1::ListView1_OLEDragDrop(const QStringList &paths)
{
    // Found paths reach the list through the callback, which appends each list it is given.
    AddDroppedPaths(paths, dialogs_, [this](const QStringList &found) { appendToList(found); });
}

void Form1::openPaths(const QStringList &paths)
{
    // Runs under the drop's handler name, so paths from the command line are reported as a drop
    // would be.
    RunUntrappedHandler(dialogs_, procedureText("ListView1_OLEDragDrop"), [&] { ListView1_OLEDragDrop(paths); });
}

void Form1::PushButton1_Click()
{
    ErrorTrap trap(dialogs_, procedureText("PushButton1_Click"));
    QStringList picked;
    bool tooMany = false;
    trap.run(100, [&] {
        try {
            picked = dialogs_.openFileNames(QStringLiteral("Add File(s) - Hold Ctrl or Shift to select multiple files"),
                                            QStringLiteral("MP3 Files (*.mp3)|*.mp3|"));
        } catch (const AppError &error) {
            // Any other error goes on to the trap; only a selection too large for the dialog
            // becomes the message below.
            if (error.number() != SelectionTooLarge)
                throw;
            tooMany = true;
        }
    });
    if (tooMany) {
        dialogs_.message(QStringLiteral("You've selected too many files to add.\r\r"
                                        "Please try adding via the \"Add All\" button."),
                         applicationTitle_);
        return;
    }
    // A cancelled dialog returns no names.
    if (trap.test(102, [&] { return picked.isEmpty(); }))
        return;
    // Each path is appended as its own trapped step, numbered 104.
    for (const QString &path : PathsFromOpenDialog(picked))
        trap.run(104, [&] { fileList_->append(path); });
}

void Form1::PushButton3_Click()
{
    ErrorTrap trap(dialogs_, procedureText("PushButton3_Click"));
    QString answer;
    QString folder;
    trap.run(100, [&] {
        answer
            = dialogs_.inputBox(QStringLiteral("Enter file extension to load:\r\r"
                                               "(* for all files, txt for all txt files, doc for all doc files, etc.)"),
                                applicationTitle_, settings_.read(Setting::Extension));
    });
    // Cancelling, or clearing the box, gives an empty answer and ends here before the extension is
    // saved.
    if (trap.test(102, [&] { return answer.isEmpty(); }))
        return;
    // ".mp3" means mp3, and is remembered so.
    const QString extension = ExtensionFromAnswer(answer);
    trap.run(104, [&] { settings_.write(Setting::Extension, extension); });
    trap.run(106, [&] {
        folder
            = BrowseForFolder(dialogs_, QStringLiteral("Please select folder:"), settings_.read(Setting::LastFolder));
    });
    if (trap.test(108, [&] { return folder.isEmpty(); }))
        return;
    trap.run(110, [&] { settings_.write(Setting::LastFolder, folder); });
    // The pointer doubles as the busy guard of a conversion run: put back what was there.
    const int pointerBefore = mousePointer_;
    // Busy also blocks removing and clearing items while the walk runs.
    trap.run(112, [&] { setMousePointer(MousePointer::Busy); });
    qsizetype added = 0;
    bool walked = false;
    trap.run(114, [&] {
        AddFilesInTree(folder, QStringLiteral("*.") + extension, dialogs_, [&](const QStringList &found) {
            added += found.size();
            appendToList(found);
        });
        // Set only when AddFilesInTree returns normally.
        walked = true;
    });
    // Puts back the pointer from before, which is Busy if a conversion run was already going.
    trap.run(116, [&] { setMousePointer(pointerBefore); });
    // A walk that failed has said why in the error box.
    if (walked && added == 0)
        dialogs_.message(NothingFoundText(extension, folder), applicationTitle_);
}

void Form1::PushButton8_Click()
{
    ErrorTrap trap(dialogs_, procedureText("PushButton8_Click"));
    trap.run(100, [&] {
        SampleFiles samples(services_.applicationFolder, settings_);
        // The samples are loaded before the question, so the list is filled whatever the answer.
        samples.LoadSampleFiles(*fileList_);
        const bool open = dialogs_.question(
            QStringLiteral("Would you like this software to open the folder where these sample files are stored "
                           "(so that you can view them before working with them)?"),
            applicationTitle_);
        if (open)
            services_.openFolder(samples.folder() + QDir::separator());
    });
}
