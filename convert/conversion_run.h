// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "convert/installed_decoder.h"
#include "platform/file_lock.h"
#include "platform/file_system.h"
#include "platform/path_style.h"
#include "off_window_thread.h"
#include "result_delivery.h"
#include "run_report.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class Dialogs;
class ErrorTrap;
namespace engine {
struct MpegFrameScan;
}

/** What the conversion run reads from and shows on the main window. */
class ConversionView
{
public:
    virtual ~ConversionView() = default;

    virtual int itemCount() const = 0;
    /** The text of the list item at a 1-based index; fails when there is no such item. */
    virtual QString itemText(int index) const = 0;
    /** "Save results to this folder:" is selected. */
    virtual bool saveToFolder() const = 0;
    /** "Save results in folder of original file" is selected. */
    virtual bool saveBesideOriginal() const = 0;
    virtual QString outputFolder() const = 0;
    virtual void setBusy(bool busy) = 0;
    virtual void setProgress(double percent) = 0;
    virtual void setProgressText(const QString &text) = 0;
    /** A message with OK only, under the application title. */
    virtual void message(const QString &text) = 0;
    /** How many characters of the message's text fit on one line across the screen. */
    virtual int messageLineLength() const = 0;
};

/**
 * Converts every listed MP3 file into an AAC file: stages the tools and the script in
 * the TEMP folder, then for each item stages the source, runs the script, checks the
 * result against the source's length and moves it to the destination that the save
 * option selects. The run converts the list as it stood when the run began.
 */
class ConversionRun
{
public:
    struct Options
    {
        /** The pause before each item, during which the window keeps working. */
        int pauseMilliseconds = 3000;
        std::function<void(int milliseconds)> pause;
        PathStyle style = NativePathStyle;
        /**
         * How long the tools may take on one item: a base and a share of the audio's playing
         * time (counted from its frame headers), far beyond what they need (the decoder runs
         * at hundreds of times real time, the encoder at tens even on a busy machine), and
         * short of what a decoder stuck on junk after the audio would take. Bytes would not
         * do: a minute of 8 kbit/s audio is a sixteenth of the bytes of a minute at 128.
         */
        int timeLimitMilliseconds = 30000;
        int timeLimitMillisecondsPerAudioMinute = 30000;
        /** The installed decoder that each run copies into TEMP. */
        QString decoderSource = QLatin1String(InstalledLamePath);
    };

    ConversionRun(ConversionView &view, Dialogs &dialogs, Options options);

    /**
     * Runs the conversion of the list; does nothing while a run is in progress. The
     * error box names a failing step with the procedure text given and the step's line.
     */
    void start(const QString &procedureText);
    bool isConverting() const { return IsConverting; }

    /**
     * For a window that closes during a run: ends the script and its tools and removes
     * what the run put into TEMP, as the end of a run does. Nothing when no run is in progress.
     */
    void abandon();

    /** The destination of a source under the save option in force; empty without a rule. */
    static QString Destination(const QString &source, bool saveToFolder, bool saveBesideOriginal,
                               const QString &outputFolder, PathStyle style = NativePathStyle);

private:
    struct ItemOutcome
    {
        enum Kind {
            Converted,
            Failed,
            ScriptNotStarted
        } kind = Failed;
        QString reason;
    };
    static ItemOutcome Failed(const QString &reason) { return {ItemOutcome::Failed, reason}; }
    /** The tools and the script a run stages in TEMP. */
    struct StagedTools
    {
        QString lame;
        QString aacenc;
        QString script;
    };
    /** The item in progress: its source, the run's files in TEMP that stand for it, and why a stalled step ends it. */
    struct Item
    {
        QString source;
        QString staged; // the source's copy that the tools convert
        QString marker; // a second copy, which the script deletes once it got through
        QString wav;
        QString result;
        QString sourceStalled;
        QString tempStalled;
    };
    // The staged copy stays in TEMP after the run, which may be a folder others share: for
    // its owner's eyes only, as the script is. Its marker copy takes the same bits, and the
    // script can delete both.
    static constexpr int PrivateFileMode = 0600;

    // The run as a whole (conversion_run.cpp).
    /** False, with the message shown, when nothing is listed or no destination can be formed. */
    bool readyToStart(ErrorTrap &trap);
    /** Takes the TEMP folder, stages the tools, converts the listed items and shows the closing message. */
    void convertInTemp(ErrorTrap &trap);
    /** Holds the TEMP folder for the run and clears it of copies that killed runs left. */
    void takeTempFolder(ErrorTrap &trap);
    /**
     * Stages the decoder, the encoder and the script in TEMP; false, with the failure reported,
     * when nothing may be run: the installed decoder is missing or not trusted (then nothing is
     * staged), or a file in TEMP is someone else's.
     */
    bool stageTools(ErrorTrap &trap, const StagedTools &tools);
    /** The listed items as they stand when the run begins. */
    QStringList listedItems(ErrorTrap &trap) const;
    /** Converts each item with the command that runs the script; the items that gave no result. */
    QList<FailedItem> convertItems(ErrorTrap &trap, const QString &command, const QStringList &items);
    /** Writes the whole list of failed items to a file in TEMP when the closing message names only some; its path, or
     * "". */
    QString writeFailedList(ErrorTrap &trap, const QList<FailedItem> &failed) const;
    /** Removes the tools, gives TEMP up, resets the window's progress and shows the closing message. */
    void endRun(ErrorTrap &trap, const StagedTools &tools, int itemCount, const QList<FailedItem> &failed,
                const QString &failedList);

    // One item (conversion_run_item.cpp).
    ItemOutcome convertItem(ErrorTrap &trap, const QString &command, int index, const QString &source);
    Item itemOf(const QString &source) const;
    void showItemProgress(ErrorTrap &trap, int index, const QString &source);
    /** Fails a source that is one of the run's own files in TEMP, which the run deletes and rewrites. */
    std::optional<ItemOutcome> refuseRunFile(const Item &item);
    /** Copies the source into TEMP with none of the run's other files left beside it. */
    std::optional<ItemOutcome> stageSource(ErrorTrap &trap, const Item &item);
    /** Scans the MPEG frames of the staged copy into `scan`; fails a copy that is not MP3 audio. */
    std::optional<ItemOutcome> scanStaged(ErrorTrap &trap, const Item &item, engine::MpegFrameScan &scan);
    /** Runs the script on the staged copy; an outcome when the tools did not run to their end. */
    std::optional<ItemOutcome> runTools(ErrorTrap &trap, const QString &command, const Item &item,
                                        double sourceSeconds);
    /** Delivers the tools' result when they got through, and removes it from TEMP. */
    ItemOutcome takeResult(ErrorTrap &trap, const Item &item, const engine::MpegFrameScan &scan);
    /**
     * Runs a step of the item away from the window's thread (RunOffWindowThread); false when it
     * stalled, or an earlier step of the item did, whose reason `stalled_` then holds.
     */
    bool offThread(const QString &reasonIfStalled, std::function<void(ProgressCounter &)> work);
    /** Why the tools failed when the TEMP folder has less room than the decoded audio needs; none otherwise. */
    std::optional<QString> tempRoomReason(const engine::MpegFrameScan &scan) const;
    /** Checks the result against the source's length and copies it to the destination the save option gives. */
    ItemOutcome deliver(ErrorTrap &trap, const QString &source, const QString &result, double sourceSeconds);
    QString tempPath(const QString &name) const;
    /** Why an item is not converted while a file of the run's own name in TEMP could not be removed. */
    QString notClearedReason(const QString &path) const;

    ConversionView &view_;
    Dialogs &dialogs_;
    Options options_;
    bool IsConverting = false;
    /** The TEMP folder of the run in progress, made absolute when it began. */
    QString temp_;
    /** Held on the TEMP folder for the length of a run. */
    ExclusiveFileLock lock_;
    /** Why the item in progress ended at a step that did not return. */
    std::optional<QString> stalled_;
    /** The results of the run in progress. */
    ResultDelivery delivery_;
};
/** Waits the given time while the window goes on painting and answering. */
void PauseWithEvents(int milliseconds);
