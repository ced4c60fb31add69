/*
 * Keeps the designer's integers Tag, VersionIndex and IsService as dynamic properties of an
 * object, and after a form is built hides the widgets that these values place outside this
 * edition.
 */
#include "uVXConventions.h"

#include <QWidget>

namespace {
// A null object, an unset property or a non-numeric value reads as 0.
int IntProperty(const QObject* object, const char* name)
{
    if (!object)
        return 0;
    const QVariant v = object->property(name);
    return v.isValid() ? v.toInt() : 0;
}
} // namespace

int Tag(const QObject* object) { return IntProperty(object, "Tag"); }
void SetTag(QObject* object, int tag) { object->setProperty("Tag", tag); }

int VersionIndex(const QObject* object) { return IntProperty(object, "VersionIndex"); }
void SetVersionIndex(QObject* object, int index) { object->setProperty("VersionIndex", index); }
int IsService(const QObject* object) { return IntProperty(object, "IsService"); }
void SetIsService(QObject* object, int value) { object->setProperty("IsService", value); }

void Loaded(QWidget* form)
{
    if (!form)
        return;
    // findChildren searches all descendants, and the form itself is tested too.
    QList<QWidget*> widgets = form->findChildren<QWidget*>();
    widgets.prepend(form);
    for (QWidget* w : widgets)
        if (VersionRemoved(VersionIndex(w)) || ServiceRemoved(IsService(w)))
            w->hide();
}
