#include "lost_lines.h"

#include <QtTest>

using namespace Qt::StringLiterals;

using kelopane::plugin::OcrToken;

namespace {

OcrToken token(const QRectF &box)
{
    OcrToken t;
    t.text = u"word"_s;
    t.boundingBox = box;
    return t;
}

} // namespace

// What the benchmarks count as a line of detection's map that no token holds.
class TestRapidLostLines : public QObject
{
    Q_OBJECT

private slots:
    void lostLines_data();
    void lostLines();
};

void TestRapidLostLines::lostLines_data()
{
    QTest::addColumn<QRect>("line");
    QTest::addColumn<QRectF>("token");
    QTest::addColumn<bool>("lost");
    QTest::addColumn<QList<QRect>>("others");

    const QList<QRect> alone;
    const QList<QRect> levelPage{QRect(40, 40, 800, 40), QRect(40, 100, 800, 40)};

    QTest::newRow("a line read") << QRect(100, 100, 300, 20) << QRectF(102, 101, 296, 18) << false << alone;
    QTest::newRow("a line no token meets") << QRect(100, 100, 300, 20) << QRectF(100, 40, 300, 20) << true << alone;
    QTest::newRow("a token of the line above reaching into it")
        << QRect(100, 130, 300, 20) << QRectF(100, 112, 300, 22) << true << alone;
    QTest::newRow("a bit of an upside-down 8 in the lower rows of its token")
        << QRect(1528, 946, 12, 7) << QRectF(1501, 936, 32, 19) << false << alone;
    QTest::newRow("a glyph below the token's rows") << QRect(1528, 952, 12, 7) << QRectF(1501, 936, 32, 19) << true << alone;
    QTest::newRow("a line's worth of ink in the lower rows of a token")
        << QRect(1400, 946, 120, 7) << QRectF(1380, 936, 160, 19) << true << alone;
    QTest::newRow("a piece of a line running down the page, above its word's middle")
        << QRect(100, 500, 24, 80) << QRectF(98, 540, 28, 300) << false << alone;
    QTest::newRow("a line running down the page beside a token of the next")
        << QRect(100, 500, 24, 300) << QRectF(118, 500, 28, 300) << true << alone;
    QTest::newRow("a tall bit of a glyph on a level page, within its token's rows")
        << QRect(873, 1098, 10, 23) << QRectF(790, 1090, 120, 40) << false << levelPage;
}

// Other map lines of the page tell which way its lines run.
void TestRapidLostLines::lostLines()
{
    QFETCH(QRect, line);
    QFETCH(QRectF, token);
    QFETCH(bool, lost);
    QFETCH(QList<QRect>, others);

    QCOMPARE(bench_lost_lines::lostLines(others + QList<QRect>{line}, {::token(token)}).contains(line), lost);
}

QTEST_MAIN(TestRapidLostLines)
#include "tst_rapid_lost_lines.moc"
