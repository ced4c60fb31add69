#pragma once

// Internal to the cell grid (not an interface): the character tests its in-place editor and its
// key handling share.

#include <QChar>
#include <Qt>

namespace vxgrid {

// A printable character (the Delete key's DEL is none).
inline bool IsTextChar(QChar ch)
{
    return ch >= u' ' && ch != QChar(0x7F);
}

inline bool IsCharKey(QChar ch)
{
    return ch == u'\b' || IsTextChar(ch);
}

// Characters that come with Ctrl or Alt held are commands, not text (AltGr, that is both, does
// produce text).
inline bool CommandModifiers(Qt::KeyboardModifiers m)
{
    const bool ctrl = m & Qt::ControlModifier;
    const bool alt = m & Qt::AltModifier;
    return ctrl != alt;
}

} // namespace vxgrid
