// The form localiser on a data-aware grid: the input mode is left to the columns even without
// library settings, and the column titles are converted at display language 3 only.

#include "uBase.h"
#include "uVXDBGrid.h"

#include <QStringDecoder>
#include <QWidget>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(GridLocalize, TitlesConvertAtThreeAndTheInputModeIsLeftToTheColumns)
{
    if (!QStringDecoder("Big5").isValid())
        GTEST_SKIP() << "no Big5 codec";
    // One entry: 国 (B9FA) becomes 國 (B0EA in Big5).
    const int pos = 2 * ((0xB9 * 256 + 0xFA + 24159) % 65536);
    TLibSettings settings;
    settings.Gb2Big = QByteArray(pos + 2, '\0');
    settings.Gb2Big[pos] = char(0xB0);
    settings.Gb2Big[pos + 1] = char(0xEA);
    for (const int language : {0, 3}) {
        SetLibSettings(language == 3 ? &settings : nullptr);
        SetDisplayLanguage(language);
        QWidget form;
        auto* grid = new TVXDBGrid(&form);
        grid->SetImeMode(imChinese);
        TVXColumn* column = grid->Columns().Add();
        column->Title()->SetCaption(u"国"_s);
        column->SetWidth(80);
        LocalizeForm(&form);
        EXPECT_EQ(grid->ImeMode(), imDontCare) << language;
        EXPECT_EQ(column->Title()->Caption(), language == 3 ? u"國"_s : u"国"_s);
        EXPECT_EQ(column->Width(), 80);
    }
    SetLibSettings(nullptr);
    SetDisplayLanguage(0);
}
