#pragma once

#include "platform/path_style.h"

#include <QString>
#include <QStringList>

#include <functional>

class Dialogs;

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
};

/**
 * Converts every listed MP3 file into an AAC file: stages the tools and the script in
 * the TEMP folder, then for each item stages the source, runs the script, and moves
 * the result to the destination that the save option selects.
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
    };

    ConversionRun(ConversionView &view, Dialogs &dialogs, Options options);

    /** The "Start Converting" button. Does nothing while a run is in progress. */
    void PushButton2_Click();
    bool isConverting() const { return IsConverting; }

    /** The destination of a source under the save option in force; empty without a rule. */
    static QString Destination(const QString &source, bool saveToFolder, bool saveBesideOriginal,
                               const QString &outputFolder, PathStyle style = NativePathStyle);

    /** The closing message: "Done." and, when some items gave no result, which. */
    static QString ClosingMessage(int itemCount, const QStringList &failed);

private:
    enum class ItemOutcome { Converted, Failed, ScriptNotStarted };
    ItemOutcome convertItem(class ErrorTrap &trap, const QString &temp, const QString &command, int index,
                            QString &source);

    ConversionView &view_;
    Dialogs &dialogs_;
    Options options_;
    bool IsConverting = false;
};

/** Waits the given time while the window goes on painting and answering. */
void PauseWithEvents(int milliseconds);
