#pragma once

#include <QList>
#include <QString>

struct TSaveError;

// A small INI reader and writer. Sections and keys match in any letter case, backslashes are
// plain characters, text is UTF-8 when it decodes as such and GB18030 otherwise. Writing keeps
// the file's other lines, its encoding and its mode (ConSQL.ini stays readable by its owner
// only); a failed write leaves the file as it was.
class TIniFile {
public:
    TIniFile() = default;
    explicit TIniFile(const QString& path) { load(path); }

    // False when the file does not exist or cannot be read (the object is then empty).
    bool load(const QString& path);
    void loadFromText(const QString& text);
    // False, with the cause in *error when given, when the file cannot be written whole.
    [[nodiscard]] bool save(const QString& path, TSaveError* error = nullptr) const;
    QString toText() const;

    bool hasSection(const QString& section) const;
    bool hasKey(const QString& section, const QString& key) const;
    QString value(const QString& section, const QString& key, const QString& defaultValue = {}) const;
    void setValue(const QString& section, const QString& key, const QString& value);

private:
    struct Line {
        QString section;   // the section the line belongs to
        QString key;       // empty for headers, comments and blank lines
        QString raw;       // the line as it stands
        QString value;
    };
    int find(const QString& section, const QString& key) const;

    QList<Line> m_lines;
    bool m_gb18030 = false;
};

// Reads one value of an INI file; the default when the file, section or key is missing.
QString ReadIniValue(const QString& path, const QString& section, const QString& key,
                     const QString& defaultValue = {});
// Writes one value of an INI file, creating the file when needed; false, with the cause in
// *error when given, when the file cannot be written.
[[nodiscard]] bool WriteIniString(const QString& path, const QString& section, const QString& key,
                                  const QString& value, TSaveError* error = nullptr);
