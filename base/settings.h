// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>
#include <memory>

class QSettings;

/** A setting's key and the default its readers pass when the key is absent. */
struct SettingKey
{
    const char *name;
    const char *fallback;
};

/** Every key the application stores, with its default. */
namespace Setting {
// The default of Text1 is the desktop folder, computed by its reader.
inline constexpr SettingKey Text1{"Text1", ""};
inline constexpr SettingKey Option1{"Option1", "1"};
inline constexpr SettingKey Option2{"Option2", "0"};
inline constexpr SettingKey LastFolderDot{"LastFolderDot", ""};
inline constexpr SettingKey LastFolder{"LastFolder", ""};
inline constexpr SettingKey Extension{"Extension", "mp3"};
inline constexpr SettingKey Snapshot{"Snapshot", ""};
} // namespace Setting

/**
 * The per-user settings store, fixed to the application name "Marrowind" and the
 * section "Tallowmere Software". Every value is a string; every write reaches the
 * store before the call returns. A write the store refuses (a file the user may not
 * write, a read-only file system) is kept in memory for this run instead, and reported
 * once.
 */
class AppSettings
{
public:
    static constexpr char ApplicationName[] = "Marrowind";
    static constexpr char Section[] = "Tallowmere Software";
    /** Added to the store's file name for the copy kept of a file that could not be read in full. */
    static constexpr char DamagedCopySuffix[] = ".damaged";

    /** The platform's per-user store. */
    AppSettings();
    /** An INI file at the given path (tests). */
    explicit AppSettings(const QString &iniFile);
    ~AppSettings();

    /** The stored string, even when empty; the default when the key is absent. */
    QString read(const QString &key, const QString &defaultValue) const;
    QString read(const SettingKey &key) const;
    void write(const QString &key, const QString &value);
    void write(const SettingKey &key, const QString &value) { write(QString::fromLatin1(key.name), value); }
    void writeBoolean(const SettingKey &key, bool value);

    /**
     * Told, at the first write that does not reach the store while it is set and never again,
     * the store's file and why it cannot be written ("Permission denied"; empty when that is
     * not known).
     */
    using WriteFailureHandler = std::function<void(const QString &file, const QString &reason)>;
    void setWriteFailureHandler(WriteFailureHandler handler) { writeFailureHandler_ = std::move(handler); }

    /** A setting read as a Boolean: "True"/"False" or numeric text; anything else is a type mismatch (error 13). */
    static bool ToBoolean(const QString &text);
    static QString FromBoolean(bool value);

private:
    void keepCopyIfDamaged();
    bool reachedStore() const;

    std::unique_ptr<QSettings> store_;
    WriteFailureHandler writeFailureHandler_;
    bool writeFailureReported_ = false;
};
