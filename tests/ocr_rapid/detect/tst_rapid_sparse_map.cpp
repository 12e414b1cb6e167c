/*
 * Checks that region extraction from a sparse score map, filled band by band, gives the same
 * result as from the whole dense map. A fixed formula makes the dense map, its rows are appended
 * in bands of varying height, and then the stored values, the regions and their pixel lists are
 * compared.
 */
#include "detect/sparse_map.h"

#include <QTest>

#include <cmath>

using namespace kelopane::ocr_rapid;

namespace {

// A row of 150 values is a multiple of neither 32 nor 64, so row starts fall inside machine words.
constexpr int kWidth = 150;
constexpr int kHeight = 90;

// Blobs of scores around the threshold and below it, some touching, with
// values that sum differently in another order.
QList<float> blobMap()
{
    QList<float> map(kWidth * kHeight, 0.0f);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const double wave = std::sin(x * 0.21) * std::cos(y * 0.17) + 0.1 * std::sin(x * y * 0.013);
            map[y * kWidth + x] = float(std::max(0.0, wave)) * 0.97f + 0.0123f * ((x * 31 + y * 17) % 7);
        }
    }
    return map;
}

} // namespace

class TestRapidSparseMap : public QObject
{
    Q_OBJECT

private slots:
    void sameRegionsAsTheWholeMap_data();
    void sameRegionsAsTheWholeMap();
};

void TestRapidSparseMap::sameRegionsAsTheWholeMap_data()
{
    QTest::addColumn<QList<int>>("bands");
    QTest::newRow("one band") << QList<int>{kHeight};
    // The bands add up to all 90 rows and end after 1050, 6000 and 6150 values, none a multiple of
    // 32.
    QTest::newRow("bands not on word bounds") << QList<int>{7, 33, 1, 49};
    QTest::newRow("a row at a time") << QList<int>(kHeight, 1);
}

void TestRapidSparseMap::sameRegionsAsTheWholeMap()
{
    QFETCH(QList<int>, bands);
    const QList<float> dense = blobMap();
    RapidSparseDetMap sparse(kWidth, kHeight);
    // The rows already held give the offset of the next band, so the source pointer advances
    // without a counter.
    for (const int rows : std::as_const(bands))
        sparse.appendRows(dense.constData() + qsizetype(sparse.rows()) * kWidth, rows);
    QCOMPARE(sparse.rows(), kHeight);

    for (int i = 0; i < dense.size(); ++i) {
        // A score equal to the threshold is kept; values below it are not read back.
        const bool kept = double(dense.at(i)) >= kRapidDetBinaryThreshold;
        QCOMPARE(sparse.holds(i), kept);
        if (kept)
            QCOMPARE(sparse.value(i), dense.at(i));
    }
    RapidDetRegionPixels densePixels;
    RapidDetRegionPixels sparsePixels;
    const QList<RapidDetRegion> expected = extractRapidDetRegions(dense.constData(), kWidth, kHeight, &densePixels);
    const QList<RapidDetRegion> regions = extractRapidDetRegions(sparse, &sparsePixels);
    // Guards against a map with too few regions to prove anything.
    QVERIFY(expected.size() > 3);
    QCOMPARE(regions.size(), expected.size());
    for (qsizetype r = 0; r < regions.size(); ++r) {
        QCOMPARE(regions[r].minX, expected[r].minX);
        QCOMPARE(regions[r].maxY, expected[r].maxY);
        QCOMPARE(regions[r].pixelCount, expected[r].pixelCount);
        // Summed in the same order, to the last bit.
        QCOMPARE(regions[r].scoreSum, expected[r].scoreSum);
    }
    QCOMPARE(sparsePixels.pixels, densePixels.pixels);
    QCOMPARE(sparsePixels.starts, densePixels.starts);
}

QTEST_MAIN(TestRapidSparseMap)
#include "tst_rapid_sparse_map.moc"
