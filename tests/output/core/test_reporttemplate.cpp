// Reports without widgets: the shipped templates load, damaged ones are named, a template is
// saved and read back alike; bar codes are zint's bars scaled into their box.

#include "uBarcode.h"
#include "uReportTemplate.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <zint.h>

#include <gtest/gtest.h>

// Runs every shipped template through LoadReportTemplate, then a set of damaged files written into
// a temporary directory, then a save-and-reload round trip of one template.
TEST(ReportTemplates, ShippedOnesLoadAndBadOnesAreNamed)
{
    // Only the .rmf files directly in the report folder of the source tree are counted, so adding
    // or removing a template there means changing the expected 14.
    const QStringList names = QDir(QStringLiteral(ZERDO_SOURCE_DIR "/report")).entryList({QStringLiteral("*.rmf")});
    EXPECT_EQ(names.size(), 14);
    for (const QString& n : names) {
        TReportDef def;
        QString error;
        // The loader's error text is streamed into the failure message, so a template that fails
        // to load is named together with its reason.
        EXPECT_TRUE(LoadReportTemplate(QStringLiteral(ZERDO_SOURCE_DIR "/report/") + n, &def, &error)) << error.toStdString();
    }

    QTemporaryDir dir;
    struct TCase {
        const char* name;
        QByteArray content;   // empty: no file
        const char* message;
    };
    // Each case must fail to load, and its error must begin with the given text. The Broken
    // content is 11 characters long, and its message points at character 12, just past the end.
    const TCase cases[] = {
        {"Missing.rmf", {}, "报表模板 Missing.rmf 不存在"},
        {"Broken.rmf", "{\"format\": ", "报表模板 Broken.rmf 已损坏: 第 12 个字符处格式有误"},
        {"List.rmf", "[1, 2]", "报表模板 List.rmf 已损坏: 第 1 个字符处格式有误"},
        {"Other.rmf", "{\"format\": \"x\", \"version\": 1}", "报表模板 Other.rmf 已损坏: 不是报表模板"},
        {"Future.rmf", "{\"format\": \"zerdo-report\", \"version\": 99}", "报表模板 Future.rmf 已损坏: 模板版本 99 无法读取"},
        {"Sheet.rmf", "{\"format\": \"zerdo-report\", \"version\": 1, \"labels\": {\"width\": 0}}", "报表模板 Sheet.rmf 已损坏: 标签"},
    };
    for (const auto& c : cases) {
        const QString file = dir.filePath(QLatin1String(c.name));
        // Empty content means the file is never created, which is how the Missing case gets a path
        // that does not exist; a case with empty content cannot test an empty file.
        if (!c.content.isEmpty()) {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.content);
        }
        TReportDef def;
        QString error;
        EXPECT_FALSE(LoadReportTemplate(file, &def, &error)) << c.name;
        // Only the start of the error is compared, so the Sheet case passes whatever detail
        // follows its prefix.
        EXPECT_TRUE(error.startsWith(QString::fromUtf8(c.message))) << error.toStdString();
    }

    // Saved and read back alike.
    TReportDef def;
    QString error;
    ASSERT_TRUE(LoadReportTemplate(QStringLiteral(ZERDO_SOURCE_DIR "/report/PrintLab.rmf"), &def, &error));
    const QString copy = dir.filePath(QStringLiteral("copy.rmf"));
    ASSERT_TRUE(SaveReportTemplate(def, copy, &error));
    TReportDef back;
    ASSERT_TRUE(LoadReportTemplate(copy, &back, &error));
    // The two definitions are compared through their JSON, so key order or layout in the saved
    // file does not matter.
    EXPECT_EQ(ReportToJson(back), ReportToJson(def));
}

// Builds the expected bars by calling zint directly, then requires DrawBarcode to return exactly
// those rectangles and no error.
TEST(ReportBarcode, BarsAreZintsScaledIntoTheBox)
{
    zint_symbol* symbol = ZBarcode_Create();
    symbol->symbology = BARCODE_CODE128;
    // With human-readable text switched off, the vector holds only the bar rectangles.
    symbol->show_hrt = 0;
    const QByteArray data("A001");
    // Results below ZINT_ERROR are success or warnings; 4 is the byte length of "A001" and the
    // last 0 is the rotation.
    ASSERT_LT(ZBarcode_Encode_and_Buffer_Vector(symbol, reinterpret_cast<const unsigned char*>(data.constData()), 4, 0), ZINT_ERROR);
    const QRectF box(10, 20, 50, 15);
    // Maps zint's vector units onto the box. A bar at vector x lands at 10 + x * (50 / vector
    // width), and its height is scaled by 15 / vector height.
    const double sx = box.width() / symbol->vector->width, sy = box.height() / symbol->vector->height;
    QList<QRectF> expected;
    for (const zint_vector_rect* r = symbol->vector->rectangles; r; r = r->next)
        expected << QRectF(box.x() + r->x * sx, box.y() + r->y * sy, r->width * sx, r->height * sy);
    // The expected list holds QRectF values computed above, so deleting the symbol here leaves
    // nothing pointing into it.
    ZBarcode_Delete(symbol);

    const TBarcodeDrawing drawing = DrawBarcode(QStringLiteral("Code128"), QStringLiteral("A001"), box);
    EXPECT_TRUE(drawing.error.isEmpty());
    // Exact list equality, so DrawBarcode must use the same scaling and keep zint's rectangle
    // order.
    EXPECT_EQ(drawing.bars, expected);

    struct TBad {
        QString symbology, data;
    };
    // Covers overlong Code128 data, letters for EAN13, an unknown symbology name and empty data.
    // Each must give no bars and a non-empty error.
    const TBad bad[] = {{QStringLiteral("Code128"), QString(31, QLatin1Char('1'))},
                        {QStringLiteral("EAN13"), QStringLiteral("ABC")},
                        {QStringLiteral("NoSuch"), QStringLiteral("1")},
                        {QStringLiteral("Code128"), QString()}};
    for (const auto& b : bad) {
        const TBarcodeDrawing d = DrawBarcode(b.symbology, b.data, box);
        EXPECT_TRUE(d.bars.isEmpty()) << b.symbology.toStdString();
        EXPECT_FALSE(d.error.isEmpty()) << b.symbology.toStdString();
    }
}
