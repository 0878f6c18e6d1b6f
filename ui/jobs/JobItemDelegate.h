// SPDX-License-Identifier: Apache-2.0
// Draws the job list's cells. The texts of the rows on screen change
// rarely from one paint to the next while the list under them changes all
// the time, so each text is laid out once for its width and kept. A cell
// whose text is cut shows the whole text as its tooltip.
#pragma once

#include <QHash>
#include <QStaticText>
#include <QStyledItemDelegate>

class CJobItemDelegate : public QStyledItemDelegate
{
public:
    explicit CJobItemDelegate(QObject* pParent = nullptr);

    void paint(QPainter* pPainter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* pEvent, QAbstractItemView* pView, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // The width a cell of pView needs to show text whole, beside an image
    // of nImage pixels (0: none).
    static int CellWidth(const QWidget* pView, const QString& text, int nImage);
    // The text as a cell of this option shows it: cut to its room.
    QString ShownText(const QStyleOptionViewItem& option, const QModelIndex& index) const;

private:
    // Where the text of a cell goes, and the text.
    struct CTextPlace {
        QRect rect;
        QString text;
        bool bPrinterName = false;
    };
    CTextPlace PlaceText(const QStyleOptionViewItem& option, const QModelIndex& index,
                         QPixmap* pImage = nullptr, QRect* pImageRect = nullptr) const;
    static QString Cut(const QString& text, const QFontMetrics& fm, int nWidth, bool bPrinterName);
    // The laid-out text for a width, cut when it is wider.
    const QStaticText& Layout(const QString& text, const QStyleOptionViewItem& option, int nWidth,
                              bool bPrinterName) const;

    struct Key {
        QString text;
        int width;
        bool printer;
        bool operator==(const Key& o) const
        {
            return width == o.width && printer == o.printer && text == o.text;
        }
    };
    friend size_t qHash(const Key& k, size_t seed)
    {
        return qHash(k.text, seed) ^ static_cast<size_t>(k.width) ^ (k.printer ? 0x5bd1e995u : 0u);
    }
    // A few screens' worth; emptied when it grows past that.
    static constexpr int kMaxCached = 4000;
    mutable QHash<Key, QStaticText> m_cache;
};
