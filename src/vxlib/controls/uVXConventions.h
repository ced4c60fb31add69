#pragma once

// Conventions every VX control and form follows.
//
// Tag: an integer a form's designer puts on a control, menu, menu entry or panel; it lives in
// the object's dynamic property "Tag" (0 when unset). The look-and-feel parts give some values
// a meaning: 999 keeps the platform's drawing, a negative value keeps it for the flat painting
// only, 1234567890 asks for the plain flat style.
//
// VersionIndex and IsService: stored on controls (and on the outlook bar's panels and buttons);
// after a form is built, Loaded() removes from view what belongs to another edition of the
// program: a VersionIndex above 2, or an IsService other than 0 and 2.

#include <QVariant>

class QObject;
class QWidget;

inline constexpr int kTagKeepLook = 999;
inline constexpr int kTagPlainStyle = 1234567890;

int Tag(const QObject* object);
void SetTag(QObject* object, int tag);

int VersionIndex(const QObject* object);
void SetVersionIndex(QObject* object, int index);
int IsService(const QObject* object);
void SetIsService(QObject* object, int value);

// Whether a stored VersionIndex / IsService puts a part out of this edition.
constexpr bool VersionRemoved(int versionIndex) { return versionIndex > 2; }
constexpr bool ServiceRemoved(int isService) { return isService != 0 && isService != 2; }

// The step after a form has been built: every widget of `form` (the form included) whose
// VersionIndex or IsService puts it out of this edition is hidden.
void Loaded(QWidget* form);
