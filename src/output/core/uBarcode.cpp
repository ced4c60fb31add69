/*
 * Maps symbology names to zint ids through one table and draws codes with zint's vector output.
 * DrawBarcode checks the data's length and emptiness and the symbology name, then encodes the
 * UTF-8 data without human-readable text. It scales each of zint's rectangles from the symbol's
 * own width and height into the given box.
 */
#include "uBarcode.h"

#include <zint.h>

#include <memory>

namespace {
struct TSymbology {
    const char* name;
    int id;
};
// EAN13 and EAN8 share one zint id, so the name alone does not tell zint which of the two to draw.
const TSymbology symbologies[] = {
    {"Code128", BARCODE_CODE128}, {"Code39", BARCODE_CODE39},   {"Code39Ext", BARCODE_EXCODE39},
    {"Code93", BARCODE_CODE93},   {"Codabar", BARCODE_CODABAR}, {"EAN13", BARCODE_EANX},
    {"EAN8", BARCODE_EANX},       {"UPCA", BARCODE_UPCA},       {"Interleaved2of5", BARCODE_C25INTER},
    {"ISBN", BARCODE_ISBNX},      {"QRCode", BARCODE_QRCODE},   {"PDF417", BARCODE_PDF417},
};

// Lets the unique_ptr free the zint symbol on every return path of DrawBarcode.
struct TSymbolDeleter {
    void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};
} // namespace

QStringList BarcodeSymbologies()
{
    QStringList out;
    for (const auto& s : symbologies)
        out << QLatin1String(s.name);
    return out;
}

int BarcodeSymbologyId(const QString& name)
{
    for (const auto& s : symbologies)
        if (name.compare(QLatin1String(s.name), Qt::CaseInsensitive) == 0)
            return s.id;
    // 0 stands for an unknown name here.
    return 0;
}

TBarcodeDrawing DrawBarcode(const QString& symbology, const QString& data, const QRectF& box)
{
    TBarcodeDrawing out;
    // The limit counts QString characters, before the data is converted to UTF-8.
    if (data.size() > 30) {
        out.error = QStringLiteral("条码超过 30 个字符");
        return out;
    }
    if (data.isEmpty()) {
        out.error = QStringLiteral("条码为空");
        return out;
    }
    const int id = BarcodeSymbologyId(symbology);
    if (id == 0) {
        out.error = QStringLiteral("未知的条码类型 %1").arg(symbology);
        return out;
    }
    std::unique_ptr<zint_symbol, TSymbolDeleter> symbol(ZBarcode_Create());
    symbol->symbology = id;
    symbol->show_hrt = 0;
    symbol->input_mode = UNICODE_MODE;
    const QByteArray bytes = data.toUtf8();
    const int rc = ZBarcode_Encode_and_Buffer_Vector(symbol.get(), reinterpret_cast<const unsigned char*>(bytes.constData()),
                                                     int(bytes.size()), 0);
    // Codes below ZINT_ERROR are warnings, which still draw; an error uses zint's own text, or a
    // fixed one when zint gave none.
    if (rc >= ZINT_ERROR || !symbol->vector) {
        out.error = QString::fromUtf8(symbol->errtxt);
        if (out.error.isEmpty())
            out.error = QStringLiteral("条码无法生成");
        return out;
    }
    const zint_vector* v = symbol->vector;
    // A symbol with no width or height gives no bars and no error.
    if (v->width <= 0 || v->height <= 0)
        return out;
    // Example: a 60-wide box and a 120-wide symbol give sx 0.5, so a bar at x 10, 2 wide, is drawn
    // at box.x() + 5, 1 wide.
    const double sx = box.width() / v->width, sy = box.height() / v->height;
    for (const zint_vector_rect* r = v->rectangles; r; r = r->next)
        out.bars.append(QRectF(box.x() + r->x * sx, box.y() + r->y * sy, r->width * sx, r->height * sy));
    return out;
}
