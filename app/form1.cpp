// SPDX-License-Identifier: GPL-3.0-or-later
#include "form1.h"

#include "base/app_identity.h"
#include "back_colour.h"
#include "application_title.h"
#include "desktop_folder.h"
#include "focus_ring_delegate.h"
#include "base/dialogs.h"
#include "base/error_trap.h"
#include "folder_picker.h"
#include "base/settings.h"
#include "skin_framework.h"
#include "base/file_utilities.h"
#include "filelist/file_list_model.h"
#include "filelist/sample_files.h"

#include <QCloseEvent>
#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTreeView>

namespace {
// Design sizes are in twips; 15 twips make one pixel at 96 dots per inch.
constexpr int Pixels(int twips)
{
    // Integer division truncates: 8040 twips give 536 pixels and 2535 give 169.
    return twips / 15;
}

void Place(QWidget *control, const char *name, int left, int top, int width, int height)
{
    // The object name lets the control be found by its numbered name; the geometry is relative to
    // the parent.
    control->setObjectName(QLatin1String(name));
    control->setGeometry(Pixels(left), Pixels(top), Pixels(width), Pixels(height));
}

void MakeWhite(QWidget *control)
{
    SetBackColour(control, Qt::white);
}

QFont CaptionFont(double points)
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(points);
    font.setBold(true);
    return font;
}

struct CursorHotSpot
{
    int x = -1; // -1 centres the hot spot, as for an icon
    int y = -1;
};

// A cursor file (an icon file of type 2) keeps the hot spot of its first picture in
// the directory entry that the icon reader passes over.
CursorHotSpot ReadCursorHotSpot(const QString &path)
{
    QFile file(path);
    // An unreadable file gives the centred default.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray head = file.read(14);
    // Reads a little-endian 16-bit value at `at`. It is called only after the size check, because
    // `||` stops at the first true test.
    auto word = [&](int at) { return static_cast<uchar>(head[at]) | static_cast<uchar>(head[at + 1]) << 8; };
    // Word 0 must be 0 and the type word at 2 must be 2. An icon file (type 1) keeps the centred
    // hot spot.
    if (head.size() < 14 || word(0) != 0 || word(2) != 2)
        return {};
    // In a cursor file, the first directory entry's fields at bytes 10 and 12 hold the hot spot's
    // x and y.
    return {word(10), word(12)};
}

QPushButton *MakeButton(QWidget *parent, const char *caption)
{
    auto *button = new QPushButton(QLatin1String(caption), parent);
    // The buttons' 11.25-point bold caption is larger than the window's 9-point font.
    button->setFont(CaptionFont(11.25));
    // Return and keypad Enter press the focused button, as Space does; Qt gives buttons
    // that only inside a dialog.
    button->setAutoDefault(true);
    return button;
}

QString UnwritableSettingsText(const QString &file, const QString &reason, const QString &applicationTitle)
{
    // An empty reason adds nothing, giving "... cannot be written. The output folder ...";
    // otherwise " (reason)" follows the file name.
    const QString why = reason.isEmpty() ? QString() : QStringLiteral(" (") + reason + QLatin1Char(')');
    return QStringLiteral("The settings file ") + file + QStringLiteral(" cannot be written") + why
        + QStringLiteral(". The output folder, the save option, the extension to add and the folders last used will "
                         "not be remembered after ")
        + applicationTitle + QStringLiteral(" closes.");
}
} // namespace

Form1::Form1(Form1Services services, QWidget *parent)
    : QWidget(parent)
    , services_(std::move(services))
    , dialogs_(*services_.dialogs)
    , settings_(*services_.settings)
    , conversionRun_(*this, dialogs_, services_.conversion)
{
    // The controls must exist before the handler below can run, and before Form_Load fills them.
    createControls();
    // Said once, after the handler that wrote has finished (at start-up, once the window
    // is up), so that neither start-up nor typing is cut short; the values stay in memory.
    settings_.setWriteFailureHandler([this](const QString &file, const QString &reason) {
        QMetaObject::invokeMethod(
            this,
            [this, file, reason] {
                // applicationTitle_ is read when the queued call runs, not when the write fails,
                // so the title set by Form_Load is used.
                dialogs_.message(UnwritableSettingsText(file, reason, applicationTitle_), applicationTitle_);
            },
            Qt::QueuedConnection);
    });
}

Form1::~Form1()
{
    // Cleared so that a write failing after the window is gone does not call back into this
    // object.
    settings_.setWriteFailureHandler({});
}

void Form1::createControls()
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Form1"));
    // The size is fixed: the title bar has the buttons named here and no maximise button.
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    // 8040 by 6720 twips, which is 536 by 448 pixels.
    setFixedSize(Pixels(8040), Pixels(6720));
    setFont(CaptionFont(9));
    // The group box, the frame and the options are painted white separately in createSaveOptions.
    MakeWhite(this);

    createFileList();
    createListButtons();
    createSaveOptions();
    createConvertControls();
    // Run after every control exists, since setTabOrder links widgets that are already made.
    orderTabStops();

    connect(Option1, &QRadioButton::clicked, this, [this] { Option1_Click(); });
    connect(Option2, &QRadioButton::clicked, this, [this] { Option2_Click(); });
    connect(Text1, &QLineEdit::textChanged, this, [this] { Text1_Change(); });
    connect(PushButton4, &QPushButton::clicked, this, [this] { PushButton4_Click(); });
    connect(PushButton2, &QPushButton::clicked, this, [this] { PushButton2_Click(); });
    // Called after the controls are made, because it installs filters on the list and connects the
    // list's four buttons.
    connectFileList();
    connectPointerFeedback();
    SkinFramework1 = new SkinFramework(this);
}

void Form1::createFileList()
{
    fileList_ = new FileListModel(this);
    ListView1 = new QTreeView(this);
    // Placed at 120,120 twips and sized 520 by 169 pixels.
    Place(ListView1, "ListView1", 120, 120, 7800, 2535);
    ListView1->setModel(fileList_);
    // With no decoration and no expanding, the tree view acts as a single-column list.
    ListView1->setRootIsDecorated(false);
    ListView1->setUniformRowHeights(true);
    ListView1->setItemsExpandable(false);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    // Items cannot be edited in place; a double-click removes an item instead.
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Without stretching, the column keeps the width Form_Load sets (466 pixels), and the
    // horizontal scroll bar appears when the column is dragged wider.
    ListView1->header()->setStretchLastSection(false);
    ListView1->setItemDelegate(new FocusRingDelegate(ListView1));
    ListView1->setToolTip(QStringLiteral("Drag and drop files here. Double-click item to remove it. "
                                         "Move | line to right and out of window to reveal full names."));
}

void Form1::createListButtons()
{
    PushButton1 = MakeButton(this, "Add MP3 File(s)");
    // Two buttons per row: a left column at 120 twips and a right one at 4080, each 3840 wide, in
    // rows at 2750 and 3260.
    Place(PushButton1, "PushButton1", 120, 2750, 3840, 405);
    PushButton3 = MakeButton(this, "Add All MP3 File(s) In Folder");
    Place(PushButton3, "PushButton3", 4080, 2750, 3840, 405);
    PushButton7 = MakeButton(this, "Clear List");
    Place(PushButton7, "PushButton7", 120, 3260, 3840, 405);
    PushButton8 = MakeButton(this, "Load Sample/Example Files");
    Place(PushButton8, "PushButton8", 4080, 3260, 3840, 405);
}

void Form1::createSaveOptions()
{
    Frame5 = new QGroupBox(QStringLiteral("Save Option"), this);
    Place(Frame5, "Frame5", 120, 3740, 7800, 1815);
    MakeWhite(Frame5);
    // Option1 and Option2 share Frame5 as parent, so as auto-exclusive radio buttons only one can
    // be checked by clicking.
    Option1 = new QRadioButton(QStringLiteral("Save results to this folder:"), Frame5);
    Place(Option1, "Option1", 240, 300, 3615, 255);
    MakeWhite(Option1);
    // Frame3 holds the folder box and its browse button, so enabling or disabling it covers both.
    Frame3 = new QFrame(Frame5);
    Place(Frame3, "Frame3", 480, 510, 6840, 810);
    Frame3->setFrameShape(QFrame::StyledPanel);
    MakeWhite(Frame3);
    Text1 = new QLineEdit(Frame3);
    // Coordinates here are relative to Frame3, not to the window.
    Place(Text1, "Text1", 240, 300, 5670, 345);
    PushButton4 = MakeButton(Frame3, "...");
    Place(PushButton4, "PushButton4", 6000, 300, 600, 345);
    Option2 = new QRadioButton(QStringLiteral("Save results in folder of original file"), Frame5);
    Place(Option2, "Option2", 240, 1410, 3615, 255);
    MakeWhite(Option2);
    // Option1 starts selected; Form_Load then applies the stored values.
    Option1->setChecked(true);
}

void Form1::createConvertControls()
{
    PushButton2 = MakeButton(this, "Start Converting");
    Place(PushButton2, "PushButton2", 120, 5670, 7800, 405);
    ProgressBar1 = new QProgressBar(this);
    Place(ProgressBar1, "ProgressBar1", 120, 6190, 7800, 405);
    ProgressBar1->setFont(CaptionFont(11.25));
    // A percent range; setProgress rounds and clamps its value into it.
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(true);
    ProgressBar1->setAlignment(Qt::AlignCenter);
    // The format is the text the bar shows: a fixed caption until setProgressText replaces it.
    ProgressBar1->setFormat(QStringLiteral("Progress Bar"));
}

// The order Tab moves the focus in, which is not the order the controls are made in.
void Form1::orderTabStops()
{
    QWidget::setTabOrder(ListView1, PushButton1);
    QWidget::setTabOrder(PushButton1, PushButton3);
    QWidget::setTabOrder(PushButton3, PushButton2);
    QWidget::setTabOrder(PushButton2, PushButton7);
    QWidget::setTabOrder(PushButton7, PushButton8);
    QWidget::setTabOrder(PushButton8, Text1);
    QWidget::setTabOrder(Text1, PushButton4);
    QWidget::setTabOrder(PushButton4, Option2);
    QWidget::setTabOrder(Option2, Option1);
}

bool Form1::eventFilter(QObject *watched, QEvent *event)
{
    // Events on the list or its viewport go only to fileListEvent, never to the pointer feedback
    // below.
    if (watched == ListView1 || watched == ListView1->viewport())
        return fileListEvent(watched, event);
    // Mouse moves on other watched widgets feed the pointer feedback; the event is not consumed
    // here, and the base class decides its result.
    if (event->type() == QEvent::MouseMove && watched->isWidgetType())
        pointerMoved(static_cast<QWidget *>(watched), *static_cast<QMouseEvent *>(event));
    return QWidget::eventFilter(watched, event);
}

QString Form1::procedureText(const char *handler) const
{
    // The handler's name becomes part of the text the error trap and RunUntrappedHandler report.
    return FormProcedureText(QLatin1String(handler));
}

void Form1::Form_Load()
{
    // The steps run in order through the trap, most tagged with a number; how a failing step is
    // reported, and whether later ones run, is up to ErrorTrap.
    ErrorTrap trap(dialogs_, procedureText("Form_Load"));
    const QString productName = QString::fromLatin1(AppIdentity::ProductName);

    trap.run(100, [&] { ApplySkin(); });
    trap.run(102, [&] { setWindowTitle(productName); });
    trap.run([&] { setWindowIcon(QIcon(QStringLiteral(":/tallowmere/icon.png"))); });
    // If ApplicationTitleFrom throws (a product name with no space), applicationTitle_ keeps its
    // empty value.
    trap.run([&] { applicationTitle_ = ApplicationTitleFrom(productName); });

    const QString cursorFile = services_.applicationFolder + QStringLiteral("/HAND-M.CUR");
    // The pointer is loaded only when HAND-M.CUR is in the application folder. Otherwise
    // customPointer_ stays empty, and setMousePointer falls back to the default.
    if (trap.test(104, [&] { return PathExists(cursorFile); }))
        trap.run(106, [&] { loadCustomPointer(cursorFile); });

    trap.run(108, [&] { services_.homePage.OpenHomePageAtRandom(); });

    SampleFiles samples(services_.applicationFolder, settings_);
    // Records the sample list when no snapshot is stored yet.
    if (trap.test(110, [&] { return settings_.read(Setting::Snapshot).isEmpty(); }))
        trap.run([&] { samples.RecordSampleList(); });
    if (trap.test(130, [&] { return settings_.read(Setting::Snapshot).isEmpty(); }))
        trap.run([&] { samples.RecordSampleList(); });

    trap.run(132, [&] { fileList_->setColumnCaption(QStringLiteral("MP3 File(s)")); });
    // 7000 twips is 466 pixels, narrower than the 520-pixel list.
    trap.run(134, [&] { ListView1->setColumnWidth(0, Pixels(7000)); });

    trap.run(136, [&] {
        // The desktop folder is only the default, and a stored Text1 value wins. Without a desktop
        // folder GetDesktopFolder throws, and Text1 stays empty even when a value is stored.
        const QString desktop = GetDesktopFolder(services_.desktopLookUp);
        Text1->setText(settings_.read(QString::fromLatin1(Setting::Text1.name), desktop));
    });
    // Each option goes through setOptionValue, which can count as its click and so write both
    // options back.
    trap.run(138, [&] { setOptionValue(Option1, AppSettings::ToBoolean(settings_.read(Setting::Option1))); });
    trap.run(140, [&] { setOptionValue(Option2, AppSettings::ToBoolean(settings_.read(Setting::Option2))); });
    // Frame3 follows Option1: when neither option is stored as selected, the folder box is
    // disabled.
    if (trap.test(142, [&] { return Option1->isChecked(); }))
        trap.run(144, [&] { Frame3->setEnabled(true); });
    else
        trap.run(146, [&] { Frame3->setEnabled(false); });
}

void Form1::setOptionValue(QRadioButton *option, bool selected)
{
    // Read before the change, so that a click is raised only for a real change.
    const bool wasSelected = option->isChecked();
    // Auto-exclusive buttons cannot be cleared from code; the stored state may leave
    // neither option selected.
    option->setAutoExclusive(false);
    if (selected) {
        // Exclusivity is off here, so both are set explicitly: selecting Option2 gives Option1
        // false and Option2 true.
        Option1->setChecked(option == Option1);
        Option2->setChecked(option == Option2);
    } else {
        // Clearing touches only this option; the other keeps its state, so both may end up
        // cleared.
        option->setChecked(false);
    }
    option->setAutoExclusive(true);
    // Selecting an option that was not selected counts as a click on it.
    if (selected && !wasSelected)
        option == Option1 ? Option1_Click() : Option2_Click();
}

void Form1::Option1_Click()
{
    // Both options share saveOptionClicked, which reads both buttons rather than which one was
    // clicked.
    RunUntrappedHandler(dialogs_, procedureText("Option1_Click"), [this] { saveOptionClicked(); });
}

void Form1::Option2_Click()
{
    RunUntrappedHandler(dialogs_, procedureText("Option2_Click"), [this] { saveOptionClicked(); });
}

void Form1::saveOptionClicked()
{
    // Both are stored each time, so the stored pair matches the buttons.
    settings_.writeBoolean(Setting::Option1, Option1->isChecked());
    settings_.writeBoolean(Setting::Option2, Option2->isChecked());
    Frame3->setEnabled(Option1->isChecked());
}

void Form1::Text1_Change()
{
    // Written on every change, keystroke by keystroke, including the setText calls from Form_Load
    // and PushButton4_Click.
    RunUntrappedHandler(dialogs_, procedureText("Text1_Change"),
                        [this] { settings_.write(Setting::Text1, Text1->text()); });
}

void Form1::PushButton4_Click()
{
    ErrorTrap trap(dialogs_, procedureText("PushButton4_Click"));
    QString folder;
    // The last output folder is kept under its own setting, apart from the folder the Add All
    // button last used.
    trap.run(100, [&] { lastOutputFolder_ = settings_.read(Setting::LastFolderDot); });
    trap.run([&] { folder = BrowseForFolder(dialogs_, QStringLiteral("Please select folder:"), lastOutputFolder_); });
    // A cancelled dialog gives the empty string and leaves Text1 and the settings as they were.
    if (trap.test(102, [&] { return folder.isEmpty(); }))
        return;
    trap.run(104, [&] {
        lastOutputFolder_ = folder;
        settings_.write(Setting::LastFolderDot, folder);
    });
    const QChar separator = QLatin1Char(SeparatorOf(NativePathStyle));
    // BrowseForFolder keeps a trailing separator only at a root, so "/home/u/Music" gets one
    // added, while "/" or "C:\" is set as it is.
    if (trap.test(104, [&] { return !folder.endsWith(separator); }))
        trap.run(106, [&] { Text1->setText(folder + separator); });
    else
        trap.run(108, [&] { Text1->setText(folder); });
}

void Form1::loadCustomPointer(const QString &file)
{
    // The picture comes from the ICO reader; the hot spot is read from the file separately.
    const QPixmap picture(file, "ICO");
    if (picture.isNull())
        throw AppError(ErrorNumber::InvalidPicture);
    const CursorHotSpot hotSpot = ReadCursorHotSpot(file);
    customPointer_ = QCursor(picture, hotSpot.x, hotSpot.y);
}

void Form1::setMousePointer(int value)
{
    // Stored even when the cursor does not change, since other handlers test mousePointer_ as the
    // busy guard.
    mousePointer_ = value;
    // Custom falls back to the default pointer when no cursor file was loaded; any other value
    // also unsets the cursor.
    if (value == MousePointer::Busy)
        setCursor(Qt::WaitCursor);
    else if (value == MousePointer::Custom && customPointer_)
        setCursor(*customPointer_);
    else
        unsetCursor();
}

void Form1::abandonConversion()
{
    conversionRun_.abandon();
}

void Form1::closeEvent(QCloseEvent *event)
{
    // Every setting is stored when it changes, so nothing is lost by ending at once,
    // even in the middle of a conversion, whose tools end and whose files leave TEMP.
    event->accept();
    // Runs before endProcess, so the run's tools end and its files leave TEMP before the process
    // goes.
    abandonConversion();
    // When no endProcess is set, the close goes on as a normal widget close.
    if (services_.endProcess)
        services_.endProcess();
}
