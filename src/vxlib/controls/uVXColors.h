#pragma once

// The named colours of the component library. The system colours are fixed values (those of
// a classic desktop scheme), so that painting does not depend on the machine's theme.

#include <QColor>

inline const QColor clBlack{0, 0, 0};
inline const QColor clWhite{255, 255, 255};
inline const QColor clNavy{0, 0, 128};
inline const QColor clRed{255, 0, 0};
inline const QColor clGreen{0, 128, 0};             // caption labels of the label edits

inline const QColor clWindow{255, 255, 255};        // background of edits and grids
inline const QColor clWindowText{0, 0, 0};
inline const QColor clBtnFace{240, 240, 240};       // buttons, dialogs, fixed grid cells
inline const QColor clBtnText{0, 0, 0};
inline const QColor clBtnHighlight{255, 255, 255};  // lit edge of a raised button
inline const QColor clBtnShadow{160, 160, 160};     // shaded edge of a raised button
inline const QColor cl3DLight{227, 227, 227};
inline const QColor cl3DDkShadow{105, 105, 105};
inline const QColor clHighlight{0, 120, 215};
inline const QColor clHighlightText{255, 255, 255};
inline const QColor clInfoBk{255, 255, 225};        // tooltip background
inline const QColor clInfoText{0, 0, 0};
inline const QColor clGrayText{109, 109, 109};

// The colours of the program's windows.
inline const QColor clFormCream{255, 242, 222};    // dialogs, pickers, the panels of queries
inline const QColor clTitleBlue{157, 231, 255};    // column titles of queries and pickers
inline const QColor clEditBlue{204, 236, 255};     // edit dialogs
inline const QColor clDeskBlue{208, 243, 255};     // the circulation desks
inline const QColor clDeskAmber{255, 227, 170};    // the desks' column titles and focused code boxes
inline const QColor clDeskNote{204, 102, 51};      // the desks' hints and counts
inline const QColor clListTan{242, 228, 185};      // loan lists
inline const QColor clListTitle{255, 216, 134};    // column titles of loan lists
inline const QColor clSkyBlue{166, 202, 240};     // progress boxes

// The menu and caption colours of the classic scheme (the XP-style menus and flat painting).
inline const QColor clMenu{240, 240, 240};
inline const QColor clMenuText{0, 0, 0};
inline const QColor clInactiveCaption{191, 205, 219};
inline const QColor clSilver{192, 192, 192};
inline const QColor clGray{128, 128, 128};
