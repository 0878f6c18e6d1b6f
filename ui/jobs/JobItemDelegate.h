// Draws the job list's cells. The texts of the rows on screen change
// rarely from one paint to the next while the list under them changes all
// the time, so each text is laid out once for its width and kept.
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

private:
    // The laid-out text for a width, cut with an ellipsis when it is wider.
    const QStaticText& Layout(const QString& text, const QStyleOptionViewItem& option,
                              int nWidth) const;

    struct Key {
        QString text;
        int width;
        bool operator==(const Key& o) const { return width == o.width && text == o.text; }
    };
    friend size_t qHash(const Key& k, size_t seed) { return qHash(k.text, seed) ^ k.width; }
    // A few screens' worth; emptied when it grows past that.
    static constexpr int kMaxCached = 4000;
    mutable QHash<Key, QStaticText> m_cache;
};
