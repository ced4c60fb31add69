#pragma once

// A small word-processing document: paragraphs and tables in order. The grids build one while
// they export to Word and hand it to the Word writer, which writes it as a whole.

#include <QList>
#include <QString>
#include <QStringList>

struct TVXDocBlock {
    enum Kind { Paragraph, Table };
    Kind kind = Paragraph;
    QString text;               // a paragraph's text
    int columns = 0;            // a table's column count
    QList<QStringList> rows;    // a table's rows, each of `columns` cells
};

class TVXDocument {
public:
    const QList<TVXDocBlock>& Blocks() const { return m_blocks; }
    bool IsEmpty() const { return m_blocks.isEmpty(); }
    void Clear() { m_blocks.clear(); }
    void AddParagraph(const QString& text);
    // Appends a row of cells; it joins the table that ends the document when that table has as
    // many columns, as rows converted one after another join in a word processor.
    void AddTableRow(const QStringList& cells);
    int TableCount() const;

private:
    QList<TVXDocBlock> m_blocks;
};
