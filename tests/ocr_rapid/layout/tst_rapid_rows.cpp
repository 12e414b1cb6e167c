/*
 * Checks how boxes are grouped into rows and put into reading order, by rectangles alone. Grouping
 * takes the boxes by vertical centre and adds each to a row whose mean centre is near enough;
 * reading order then goes through the rows from top to bottom and through each row from left to
 * right. Most inputs are listed out of order so that the sorting is tested as well.
 */
#include "layout/rows.h"
#include "row_boxes.h"

#include <QTest>

using kelopane::ocr_rapid::groupRapidBoxRows;
using kelopane::ocr_rapid::orderRapidBoxes;
using kelopane::testing::centred;
using kelopane::testing::edges;
using kelopane::testing::P;
using kelopane::testing::Q;
using kelopane::testing::R;

class TestRapidRows : public QObject
{
    Q_OBJECT

private slots:
    void rows_data();
    void rows();
    void readingOrder_data();
    void readingOrder();
};

void TestRapidRows::rows_data()
{
    QTest::addColumn<QList<QRect>>("boxes");
    QTest::addColumn<QList<QList<QRect>>>("expected");

    QTest::newRow("two boxes share a row, third below") << QList{R, Q, P} << QList<QList<QRect>>{{P, Q}, {R}};

    const QRect low8 = centred(0, 50, 8);
    // The centres 44 and 50 are 6 apart, which is still accepted for boxes only 8 high; the next
    // row shows that 7 is not.
    QTest::newRow("six pixel floor joins") << QList{centred(0, 44, 8), low8}
                                           << QList<QList<QRect>>{{centred(0, 44, 8), low8}};
    QTest::newRow("seven pixels apart split") << QList{centred(0, 43, 8), low8}
                                              << QList<QList<QRect>>{{centred(0, 43, 8)}, {low8}};

    // The third box is 18 from the first but 13 from the row's mean centre.
    const QRect a = centred(0, 10, 20);
    const QRect b = centred(50, 20, 20);
    const QRect c = centred(100, 28, 20);
    // The mean of 10 and 20 is 15, and 28 - 15 = 13 is just within the tolerance, so the limit
    // itself is included.
    QTest::newRow("compared with the row mean") << QList{c, b, a} << QList<QList<QRect>>{{a, b, c}};
    const QRect d = centred(100, 29, 20);
    // One pixel lower, 29 - 15 = 14 is too far and the box starts its own row.
    QTest::newRow("beyond the row mean") << QList{d, b, a} << QList<QList<QRect>>{{a, b}, {d}};

    const QRect tall = centred(0, 30, 60);
    const QRect small = centred(100, 50, 10);
    // The centres are 20 apart, too far for two boxes 20 high, which may differ by 13. The box 60
    // high widens the tolerance enough.
    QTest::newRow("tolerance grows with height") << QList{small, tall} << QList<QList<QRect>>{{tall, small}};

    // The second box is 14 from the first, beyond 13, and starts a row; the tall
    // third lies within tolerance of both rows and joins the one made first.
    const QRect upper = centred(0, 10, 20);
    const QRect lower = centred(0, 24, 20);
    // Its centre is 16 from the upper row and only 2 from the lower one, so a search for the
    // nearest row would give another result.
    const QRect tallBetween = centred(100, 26, 60);
    QTest::newRow("first accepting row wins")
        << QList{tallBetween, lower, upper} << QList<QList<QRect>>{{upper, tallBetween}, {lower}};

    // Boxes join a row in sorted order; equal centres are taken left first.
    const QRect left = centred(10, 20, 20);
    const QRect right = centred(200, 20, 20);
    QTest::newRow("equal centres join left first") << QList{right, left} << QList<QList<QRect>>{{left, right}};

    QTest::newRow("no boxes") << QList<QRect>() << QList<QList<QRect>>();
}

void TestRapidRows::rows()
{
    QFETCH(QList<QRect>, boxes);
    QFETCH(QList<QList<QRect>>, expected);
    QCOMPARE(groupRapidBoxRows(boxes), expected);
}

void TestRapidRows::readingOrder_data()
{
    QTest::addColumn<QList<QRect>>("boxes");
    QTest::addColumn<QList<QRect>>("expected");

    QTest::newRow("rows top to bottom") << QList{R, Q, P} << QList{P, Q, R};

    const QRect right = centred(100, 20, 20);
    const QRect lowerLeft = centred(10, 24, 20);
    // The left box is centred 4 pixels lower, so sorting by height alone would read it second.
    // Sharing a row makes the left edge decide.
    QTest::newRow("lower left box read first") << QList{right, lowerLeft} << QList{lowerLeft, right};

    const QRect row2Right = centred(300, 80, 20);
    const QRect row2Left = centred(20, 84, 20);
    QTest::newRow("each row left to right")
        << QList{row2Right, right, row2Left, lowerLeft} << QList{lowerLeft, right, row2Left, row2Right};
}

void TestRapidRows::readingOrder()
{
    QFETCH(QList<QRect>, boxes);
    QFETCH(QList<QRect>, expected);
    QCOMPARE(orderRapidBoxes(boxes), expected);
}

// Only rectangles are handled, so the test runs without an application object.
QTEST_APPLESS_MAIN(TestRapidRows)
#include "tst_rapid_rows.moc"
