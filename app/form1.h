// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "home_page.h"
#include "convert/conversion_run.h"

#include <QCursor>
#include <QPersistentModelIndex>
#include <QWidget>

#include <functional>
#include <optional>

class AppSettings;
class Dialogs;
class FileListModel;
class QFrame;
class QMimeData;
class SkinFramework;
class QGroupBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTreeView;

/** What the main window needs from outside; main() passes the real ones, tests their own. */
struct Form1Services
{
    Dialogs *dialogs = nullptr;
    AppSettings *settings = nullptr;
    /** The folder of the running executable, without a trailing separator. */
    QString applicationFolder;
    /** The platform's desktop folder, empty when it knows none. */
    std::function<QString()> desktopLookUp;
    HomePageVisit homePage;
    /** Ends the process at once when the window closes. */
    std::function<void()> endProcess;
    /** Opens a folder in the desktop's file manager. */
    std::function<void(const QString &folder)> openFolder;
    /** How the conversion waits before each item (tests shorten it). */
    ConversionRun::Options conversion;
};

/** The main window's pointer values. */
namespace MousePointer {
inline constexpr int Default = 0;
inline constexpr int Busy = 11;
inline constexpr int Custom = 99;
} // namespace MousePointer

/**
 * The main window. Its controls keep their numbered names as object names; its
 * event handlers carry the controls' names (PushButton4_Click, Text1_Change, ...).
 */
class Form1 : public QWidget, private ConversionView
{
    Q_OBJECT
public:
    explicit Form1(Form1Services services, QWidget *parent = nullptr);
    ~Form1() override;

    /** The start-up sequence, run once before the window shows. */
    void Form_Load();

    const QString &applicationTitle() const { return applicationTitle_; }
    int mousePointer() const { return mousePointer_; }
    void setMousePointer(int value);
    FileListModel &fileList() { return *fileList_; }

    void Option1_Click();
    void Option2_Click();
    void Text1_Change();
    void PushButton4_Click();

    /** Colours the window and applies the skin file when the application folder has one. */
    void ApplySkin();

    void PushButton2_Click();
    bool isConverting() const { return conversionRun_.isConverting(); }
    /**
     * Ends a run in progress as closing the window does: its tools end and its files leave
     * TEMP. For a process that ends without the window's close (its display lost);
     * nothing when no run is in progress.
     */
    void abandonConversion();

    // The file list and the ways of filling and editing it.
    void PushButton1_Click();
    void PushButton3_Click();
    void PushButton7_Click();
    void PushButton8_Click();
    void ListView1_DblClick();
    void ListView1_KeyDown(int keyCode);
    void ListView1_MouseDown();
    void ListView1_ItemClick();
    void ListView1_MouseMove(const QPoint &position, int screenY);
    void ListView1_MouseUp();
    bool ListView1_OLEDragOver(const QMimeData *dragged) const;
    void ListView1_OLEDragDrop(const QStringList &paths);
    /** Adds files and folders named outside the window (its command line) as a drop onto the list does. */
    void openPaths(const QStringList &paths);

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void createControls();
    void createFileList();
    void createListButtons();
    void createSaveOptions();
    void createConvertControls();
    void orderTabStops();
    void setOptionValue(QRadioButton *option, bool selected);
    void saveOptionClicked();
    QString procedureText(const char *handler) const;
    void loadCustomPointer(const QString &file);
    void connectFileList();
    bool fileListEvent(QObject *watched, QEvent *event);
    void connectPointerFeedback();
    void pointerMoved(QWidget *control, const QMouseEvent &event);
    QString skinFile() const;
    void removeSelectedItem();
    int selectedIndex() const;
    void appendToList(const QStringList &paths);

    // What the conversion run reads and shows.
    int itemCount() const override;
    QString itemText(int index) const override;
    bool saveToFolder() const override;
    bool saveBesideOriginal() const override;
    QString outputFolder() const override;
    void setBusy(bool busy) override;
    void setProgress(double percent) override;
    void setProgressText(const QString &text) override;
    void message(const QString &text) override;
    int messageLineLength() const override;

    Form1Services services_;
    Dialogs &dialogs_;
    AppSettings &settings_;

    QTreeView *ListView1 = nullptr;
    QPushButton *PushButton1 = nullptr;
    QPushButton *PushButton2 = nullptr;
    QPushButton *PushButton3 = nullptr;
    QPushButton *PushButton4 = nullptr;
    QPushButton *PushButton7 = nullptr;
    QPushButton *PushButton8 = nullptr;
    QGroupBox *Frame5 = nullptr;
    QFrame *Frame3 = nullptr;
    QRadioButton *Option1 = nullptr;
    QRadioButton *Option2 = nullptr;
    QLineEdit *Text1 = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    FileListModel *fileList_ = nullptr;
    SkinFramework *SkinFramework1 = nullptr;

    QString applicationTitle_;
    QString lastOutputFolder_;
    int mousePointer_ = MousePointer::Default;
    std::optional<QCursor> customPointer_;
    ConversionRun conversionRun_;

    // Carrying an item to another position.
    bool IsDragging = false;
    QPersistentModelIndex DragItem;
};
