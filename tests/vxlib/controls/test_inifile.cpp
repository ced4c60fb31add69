/*
 * These tests cover TIniFile and the ReadIniValue/WriteIniString helpers. Parsed text keeps its
 * backslashes, trims blanks around keys and values, and matches section and key names in any case.
 * Writing to a GB18030 file keeps that encoding, the comment line and the other sections; a new
 * key goes inside its section and a new section is added.
 */
#include "uIniFile.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

#include "QtPrinters.h"

#include <gtest/gtest.h>

TEST(IniFile, ReadsKeysInAnyCaseWithLiteralBackslashes)
{
    TIniFile ini;
    // The value is read back with its blanks around it trimmed and each backslash left as it is;
    // in the C++ literal, "\\\\srv" is two backslashes.
    ini.loadFromText(QStringLiteral("; comment\r\n[Server]\r\n Path = \\\\srv\\share\\a.dat \r\n[导入参数]\r\n第一表=Bookinfo\r\n"));
    EXPECT_EQ(ini.value(QStringLiteral("server"), QStringLiteral("PATH")), QStringLiteral("\\\\srv\\share\\a.dat"));
    EXPECT_EQ(ini.value(QStringLiteral("导入参数"), QStringLiteral("第一表")), QStringLiteral("Bookinfo"));
    // The third argument is returned when the key is missing.
    EXPECT_EQ(ini.value(QStringLiteral("Server"), QStringLiteral("Missing"), QStringLiteral("dflt")), QStringLiteral("dflt"));
    EXPECT_FALSE(ini.hasKey(QStringLiteral("Other"), QStringLiteral("Path")));
}

TEST(IniFile, KeepsTheLegacyEncodingAndOtherLinesWhenWriting)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ConnectSQL.ini"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QStringEncoder gb("GB18030");
        // The file is written as GB18030 bytes, so reading back "图书" depends on decoding that
        // encoding.
        f.write(gb.encode(QStringLiteral("; 设置\r\n[导入参数]\r\n第一表=图书\r\n\r\n[Other]\r\nx=1\r\n")));
    }
    EXPECT_EQ(ReadIniValue(path, QStringLiteral("导入参数"), QStringLiteral("第一表")), QStringLiteral("图书"));
    ASSERT_TRUE(WriteIniString(path, QStringLiteral("导入参数"), QStringLiteral("第二表"), QStringLiteral("期刊")));
    ASSERT_TRUE(WriteIniString(path, QStringLiteral("New"), QStringLiteral("k"), QStringLiteral("v")));
    TIniFile ini(path);
    EXPECT_EQ(ini.value(QStringLiteral("导入参数"), QStringLiteral("第一表")), QStringLiteral("图书"));
    EXPECT_EQ(ini.value(QStringLiteral("导入参数"), QStringLiteral("第二表")), QStringLiteral("期刊"));
    EXPECT_EQ(ini.value(QStringLiteral("Other"), QStringLiteral("x")), QStringLiteral("1"));
    EXPECT_EQ(ini.value(QStringLiteral("New"), QStringLiteral("k")), QStringLiteral("v"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    QStringEncoder enc("GB18030");
    const QByteArray head = enc.encode(QStringLiteral("; 设置"));
    // After the rewrite the file still begins with the GB18030 bytes of the comment line, so
    // writing neither re-encodes nor drops that line.
    EXPECT_TRUE(bytes.startsWith(head));
    // The new key sits inside its section, before the blank line that ends it.
    EXPECT_LT(ini.toText().indexOf(QStringLiteral("第二表")), ini.toText().indexOf(QStringLiteral("[Other]")));
}
