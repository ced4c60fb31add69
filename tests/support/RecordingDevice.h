/*
 * A paint device that records each text item a painter draws, page by page, and drops all other
 * drawing. Painting runs through the nested Engine: begin opens a first page if there is none,
 * updateState keeps the painter's transform, and drawTextItem maps each item's origin through that
 * transform and appends it to the last page. newPage adds a page, as a page-break callback does
 * between pages, and items, texts and allTexts read the pages back, joining the pieces of one
 * line.
 */
#pragma once

// A paint device for printing tests: it records the texts painted on it, page by page, with
// their positions and fonts, and ignores everything else.

#include "uPrintSeam.h"

#include <QFont>
#include <QList>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QStringList>
#include <QTextItem>
#include <QTransform>

#include <cmath>
#include <memory>

class TRecordingDevice : public QPaintDevice {
public:
    struct TText {
        QPointF pos;   // the baseline's start, in device pixels
        qreal width = 0;
        QString text;
        QFont font;
    };

    // metric answers from this size and dpi through PageDeviceMetric, so painters lay out on this
    // page.
    explicit TRecordingDevice(QSize size = QSize(794, 1123), int dpi = 96)
        : m_size(size), m_dpi(dpi), m_engine(std::make_unique<Engine>(this))
    {
    }
    ~TRecordingDevice() override = default;

    // The one engine lives as long as the device; QPainter asks for it when painting begins.
    QPaintEngine* paintEngine() const override { return m_engine.get(); }
    // What a printer's newPage does.
    void newPage() { m_pages.append(QList<TText>()); }

    int pageCount() const { return int(m_pages.size()); }
    // The texts of a page in painting order; pieces of one text painted side by side (a text
    // in two fonts) are joined.
    QList<TText> items(int page) const
    {
        QList<TText> out;
        // value() gives an empty list for a page that does not exist, so such a page reads as
        // having no texts.
        for (const TText& t : m_pages.value(page)) {
            if (!out.isEmpty()) {
                TText& last = out.last();
                // A piece joins the previous one when it sits on the same baseline within 0.5 px
                // and starts within 1 px of where the previous one ends. Example: the last piece
                // is at (10, 50) with width 30 and the next is at (40.4, 50.2), so they are joined
                // and the width becomes the sum.
                if (std::abs(last.pos.y() - t.pos.y()) < 0.5 && std::abs(last.pos.x() + last.width - t.pos.x()) < 1.0) {
                    last.text += t.text;
                    last.width += t.width;
                    continue;
                }
            }
            out.append(t);
        }
        return out;
    }
    QStringList texts(int page) const
    {
        QStringList out;
        for (const TText& t : items(page))
            out << t.text;
        return out;
    }
    // Every text of every page.
    QStringList allTexts() const
    {
        QStringList out;
        for (int p = 0; p < pageCount(); ++p)
            out << texts(p);
        return out;
    }

protected:
    int metric(PaintDeviceMetric m) const override { return PageDeviceMetric(m, m_size, m_dpi); }

private:
    class Engine : public QPaintEngine {
    public:
        explicit Engine(TRecordingDevice* device) : QPaintEngine(QPaintEngine::AllFeatures), m_device(device) {}
        bool begin(QPaintDevice*) override
        {
            // Opening a page here gives drawTextItem's last() a page to append to; later begins
            // keep the pages already recorded and only reset the transform.
            if (m_device->m_pages.isEmpty())
                m_device->newPage();
            m_transform = QTransform();
            return true;
        }
        bool end() override { return true; }
        void updateState(const QPaintEngineState& state) override
        {
            // Only transform changes matter; the font comes with each text item.
            if (state.state() & QPaintEngine::DirtyTransform)
                m_transform = state.transform();
        }
        void drawTextItem(const QPointF& p, const QTextItem& item) override
        {
            // The position is stored in device pixels, after the painter's transform.
            m_device->m_pages.last().append({m_transform.map(p), item.width(), item.text(), item.font()});
        }
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawRects(const QRectF*, int) override {}
        void drawRects(const QRect*, int) override {}
        void drawLines(const QLineF*, int) override {}
        void drawLines(const QLine*, int) override {}
        void drawPath(const QPainterPath&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
        void drawEllipse(const QRectF&) override {}
        void drawPoints(const QPointF*, int) override {}
        void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}
        void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
        Type type() const override { return QPaintEngine::User; }

    private:
        // The device owns this engine through m_engine, so this pointer stays valid as long as the
        // engine does.
        TRecordingDevice* m_device;
        QTransform m_transform;
    };

    QSize m_size;
    int m_dpi;
    std::unique_ptr<Engine> m_engine;
    // One list per page, each in painting order.
    QList<QList<TText>> m_pages;
};
