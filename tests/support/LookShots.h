#pragma once

// Pictures of windows and pages for a developer to look at. Nothing is written unless the
// environment variable ZERDO_LOOK_DIR names a folder: then each picture goes there under its
// name (ZERDO_LOOK_DIR=/tmp/look ctest -R Labels). Tests never depend on them.

#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QWidget>

inline QString LookShotPath(const QString& name)
{
    const QString dir = qEnvironmentVariable("ZERDO_LOOK_DIR");
    if (dir.isEmpty() || !QDir().mkpath(dir))
        return {};
    return QDir(dir).filePath(name);
}

inline void SaveLook(const QImage& image, const QString& name)
{
    const QString path = LookShotPath(name);
    if (!path.isEmpty())
        image.save(path);
}

inline void SaveLook(const QPixmap& pixmap, const QString& name)
{
    const QString path = LookShotPath(name);
    if (!path.isEmpty())
        pixmap.save(path);
}

inline void SaveLook(QWidget& widget, const QString& name)
{
    const QString path = LookShotPath(name);
    if (!path.isEmpty())
        widget.grab().save(path);
}
