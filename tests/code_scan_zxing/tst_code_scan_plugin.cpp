/*
 * Loads the code-scan plugin from its shared library and checks how the provider behaves through
 * the interface pointer alone. Qt Test runs initTestCase first; it sets m_provider, which the
 * other tests dereference unchecked, and a failure there skips them. The scan tests prefill the
 * result list or error string, so a leftover value shows what the provider replaced, cleared or
 * left alone.
 */
#include "plugin/provider_interfaces.h"

#include <QPluginLoader>
#include <QTest>

using namespace Qt::StringLiterals;

using kelopane::plugin::CodeScanProviderPlugin;
using kelopane::plugin::CodeScanResult;

// The code-scan provider as the host reaches it: loaded from its file and
// called only through the interface.
class TestCodeScanPlugin : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void alwaysAvailable();
    void scansThroughInterface();
    void rejectsMissingList();
    void oversizedImages_data();
    void oversizedImages();

private:
    QPluginLoader m_loader{QStringLiteral(KELO_PANE_PLUGIN_DIR "/libkelo-pane-code-scan-zxing.so")};
    // Borrowed: the plugin's root object belongs to the loader, so never delete this, and
    // unloading m_loader would leave it dangling.
    CodeScanProviderPlugin *m_provider = nullptr;
};

void TestCodeScanPlugin::initTestCase()
{
    QObject *object = m_loader.instance();
    QVERIFY2(object, qPrintable(m_loader.errorString()));
    // Gives null if the loaded object does not implement the interface, hence the second check.
    m_provider = qobject_cast<CodeScanProviderPlugin *>(object);
    QVERIFY(m_provider);
}

void TestCodeScanPlugin::alwaysAvailable()
{
    QString error = u"untouched"_s;
    QVERIFY(m_provider->isAvailable(&error));
    QCOMPARE(error, u"untouched"_s);
    QVERIFY(m_provider->isAvailable(nullptr));
}

void TestCodeScanPlugin::scansThroughInterface()
{
    const QImage image(QStringLiteral(KELO_PANE_TEST_DATA_DIR "/code_scan/ean13.png"));
    QVERIFY(!image.isNull());
    // The stale entry proves that scan replaces the list: appending would give a size of 2.
    QList<CodeScanResult> results{{u"QRCode"_s, u"stale"_s, {}}};
    QString error = u"untouched"_s;

    QVERIFY(m_provider->scan(image, &results, &error));
    QCOMPARE(error, u"untouched"_s);
    QCOMPARE(results.size(), 1);
    QCOMPARE(results[0].format, u"EAN-13"_s);
    QCOMPARE(results[0].text, u"4006381333931"_s);
    QCOMPARE(results[0].points.size(), 4);
}

void TestCodeScanPlugin::rejectsMissingList()
{
    QString error;
    QVERIFY(!m_provider->scan(QImage(8, 8, QImage::Format_Grayscale8), nullptr, &error));
    QCOMPARE(error, u"code scan output target is missing"_s);
}

void TestCodeScanPlugin::oversizedImages_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("succeeds");
    QTest::addColumn<QString>("message");

    // The library throws on these; through the interface that used to end the host.
    QTest::newRow("one pixel over the library limit") << QSize(65536, 1) << true << "untouched";
    QTest::newRow("tall") << QSize(1, 100000) << true << "untouched";
    // With a limit of 65535, 131071 is 2 * 65535 + 1, the first width past double; 100000 above is
    // still within it.
    QTest::newRow("beyond twice the limit") << QSize(131071, 1) << false << "image too large for code scan: 131071x1";
}

void TestCodeScanPlugin::oversizedImages()
{
    QFETCH(QSize, size);
    QFETCH(bool, succeeds);
    QFETCH(QString, message);
    QImage image(size, QImage::Format_Grayscale8);
    // QImage leaves new pixels uninitialised; uniform white guarantees there is no code to find.
    image.fill(255);
    QList<CodeScanResult> results{{u"QRCode"_s, u"stale"_s, {}}};
    QString error = u"untouched"_s;
    QCOMPARE(m_provider->scan(image, &results, &error), succeeds);
    QCOMPARE(error, message);
    // Holds for failed scans too, so the stale entry must go either way.
    QVERIFY(results.isEmpty());
}

QTEST_GUILESS_MAIN(TestCodeScanPlugin)

#include "tst_code_scan_plugin.moc"
