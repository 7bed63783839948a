// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

class QWidget;

/**
 * The skin engine. A skin file is a Qt style sheet; the engine loads it and applies
 * it to a window. It keeps an option word and two Boolean options for the skin
 * file's needs; they are stored, not interpreted.
 */
class SkinFramework : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int options READ options WRITE setOptions)
    Q_PROPERTY(bool skinFrames READ skinFrames WRITE setSkinFrames)
    Q_PROPERTY(bool skinControls READ skinControls WRITE setSkinControls)
public:
    explicit SkinFramework(QObject *parent = nullptr);

    /** Reads the skin from a file; the second argument names a section and is unused. Throws AppError. */
    void LoadSkin(const QString &path, const QString &section);
    /** Applies the loaded skin to a window and everything in it. */
    void ApplyWindow(QWidget *window) const;

    int options() const { return options_; }
    void setOptions(int options) { options_ = options; }
    bool skinFrames() const { return skinFrames_; }
    void setSkinFrames(bool on) { skinFrames_ = on; }
    bool skinControls() const { return skinControls_; }
    void setSkinControls(bool on) { skinControls_ = on; }
    const QString &styleSheet() const { return styleSheet_; }

private:
    QString styleSheet_;
    int options_ = 0;
    bool skinFrames_ = false;
    bool skinControls_ = false;
};
