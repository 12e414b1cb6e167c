/*
 * Fixes the binary and source contract of the three provider interfaces and their record types.
 * Signatures, class layout and record members are checked by static_assert, so a mismatch stops
 * the build. What needs a running program, namely the interface identifiers, the positions in the
 * virtual tables and the default values of the records, is left to the test slots. The file uses
 * only the declarations in the header and loads no plugin.
 */
#include "plugin/provider_interfaces.h"

#include <QTest>

#include <cstddef>
#include <cstring>
#include <type_traits>

using namespace kelopane::plugin;

namespace {

// The host keeps its own copy of these declarations, so the signatures have to
// match to the letter, constness included.
static_assert(std::is_same_v<decltype(&OcrProviderPlugin::providerId), QString (OcrProviderPlugin::*)() const>);
static_assert(std::is_same_v<decltype(&OcrProviderPlugin::displayName), QString (OcrProviderPlugin::*)() const>);
static_assert(std::is_same_v<decltype(&OcrProviderPlugin::isAvailable),
                             bool (OcrProviderPlugin::*)(QString *) const>);
// The working methods recognize, translate and scan are not const, unlike the three queries of
// each interface. Adding const to one changes the type of its member pointer and fails the build.
static_assert(std::is_same_v<decltype(&OcrProviderPlugin::recognize),
                             bool (OcrProviderPlugin::*)(const QImage &, QList<OcrToken> *, QString *)>);

// Taking the address this way also fails to compile if the method gets an overload, as the name
// would then be ambiguous.
static_assert(std::is_same_v<decltype(&TranslateProviderPlugin::providerId),
                             QString (TranslateProviderPlugin::*)() const>);
static_assert(std::is_same_v<decltype(&TranslateProviderPlugin::displayName),
                             QString (TranslateProviderPlugin::*)() const>);
static_assert(std::is_same_v<decltype(&TranslateProviderPlugin::isAvailable),
                             bool (TranslateProviderPlugin::*)(QString *) const>);
static_assert(std::is_same_v<decltype(&TranslateProviderPlugin::translate),
                             bool (TranslateProviderPlugin::*)(const QList<TranslateSegment> &, const QString &,
                                                               QList<TranslateSegment> *, QString *)>);

static_assert(std::is_same_v<decltype(&CodeScanProviderPlugin::providerId),
                             QString (CodeScanProviderPlugin::*)() const>);
static_assert(std::is_same_v<decltype(&CodeScanProviderPlugin::displayName),
                             QString (CodeScanProviderPlugin::*)() const>);
static_assert(std::is_same_v<decltype(&CodeScanProviderPlugin::isAvailable),
                             bool (CodeScanProviderPlugin::*)(QString *) const>);
static_assert(std::is_same_v<decltype(&CodeScanProviderPlugin::scan),
                             bool (CodeScanProviderPlugin::*)(const QImage &, QList<CodeScanResult> *, QString *)>);

// Abstract, nothing but the table pointer, destroyed through the interface.
template<typename Interface>
constexpr bool isBareInterface = std::is_abstract_v<Interface> && std::has_virtual_destructor_v<Interface>
    && sizeof(Interface) == sizeof(void *);
// On a 64-bit system the size must be 8 bytes; a single int member would already make it 16.
static_assert(isBareInterface<OcrProviderPlugin>);
static_assert(isBareInterface<TranslateProviderPlugin>);
static_assert(isBareInterface<CodeScanProviderPlugin>);

template<typename Record>
constexpr bool isPlainValue = std::is_default_constructible_v<Record> && std::is_copy_constructible_v<Record>
    && std::is_nothrow_move_constructible_v<Record> && std::is_copy_assignable_v<Record>;
// Providers return these records in QList containers, so they have to be default constructible,
// copyable and movable without exceptions.
static_assert(isPlainValue<OcrToken>);
static_assert(isPlainValue<TranslateSegment>);
static_assert(isPlainValue<CodeScanResult>);

// A structured binding names every member in declaration order and fails to
// compile when one is added or removed.
[[maybe_unused]] void checkRecordMembers()
{
    // Nothing calls this function; compiling it is the check. The names on the left are local, so
    // what is tested is the number of members and the type at each position.
    auto [text, boundingBox, lineIndex, wordIndex, confidence] = OcrToken{};
    static_assert(std::is_same_v<decltype(text), QString>);
    static_assert(std::is_same_v<decltype(boundingBox), QRectF>);
    static_assert(std::is_same_v<decltype(lineIndex), int>);
    static_assert(std::is_same_v<decltype(wordIndex), int>);
    static_assert(std::is_same_v<decltype(confidence), double>);

    auto [id, segmentText] = TranslateSegment{};
    static_assert(std::is_same_v<decltype(id), int>);
    static_assert(std::is_same_v<decltype(segmentText), QString>);

    auto [format, codeText, points] = CodeScanResult{};
    static_assert(std::is_same_v<decltype(format), QString>);
    static_assert(std::is_same_v<decltype(codeText), QString>);
    static_assert(std::is_same_v<decltype(points), QList<QPointF>>);
}

// Itanium C++ ABI: a pointer to a virtual member function stores one plus the
// byte offset of its entry in the virtual table.
template<typename Method>
qsizetype virtualSlot(Method method)
{
    // The ABI represents a member pointer as two words, the function part and an adjustment of
    // this, 16 bytes on a 64-bit system. The assertion guards the memcpy below.
    static_assert(sizeof(Method) == 2 * sizeof(std::ptrdiff_t));
    std::ptrdiff_t words[2];
    std::memcpy(words, &method, sizeof words);
    // An even first word is the address of a non-virtual function. The -1 matches no expected
    // slot, so a method that loses its virtual fails its row.
    if ((words[0] & 1) == 0)
        return -1;
    // With 8-byte pointers a first word of 33 means byte offset 32, which is slot 4.
    return qsizetype((words[0] - 1) / std::ptrdiff_t(sizeof(void *)));
}

} // namespace

class TestProviderInterfaces : public QObject
{
    Q_OBJECT

private slots:
    void interfaceIdentifiers_data();
    void interfaceIdentifiers();
    void virtualSlotOrder_data();
    void virtualSlotOrder();
    void recordDefaults();
};

void TestProviderInterfaces::interfaceIdentifiers_data()
{
    QTest::addColumn<QByteArray>("declared");
    QTest::addColumn<QByteArray>("expected");

    // Left is the identifier compiled in from the header, right the literal that plugins and host
    // have to agree on. qobject_cast finds an interface by this string, so any difference makes
    // the cast fail.
    QTest::newRow("ocr") << QByteArray(qobject_interface_iid<OcrProviderPlugin *>())
                         << QByteArray("kelo-pane.OcrProviderPlugin/1.0");
    QTest::newRow("translate") << QByteArray(qobject_interface_iid<TranslateProviderPlugin *>())
                               << QByteArray("kelo-pane.TranslateProviderPlugin/1.0");
    QTest::newRow("code scan") << QByteArray(qobject_interface_iid<CodeScanProviderPlugin *>())
                               << QByteArray("kelo-pane.CodeScanProviderPlugin/1.0");
}

void TestProviderInterfaces::interfaceIdentifiers()
{
    QFETCH(QByteArray, declared);
    QFETCH(QByteArray, expected);
    QCOMPARE(declared, expected);
}

// A caller built against another copy of the header calls by slot number, not by name. Swapping
// two methods of the same signature, such as providerId and displayName, would still compile there
// but run the wrong one.
void TestProviderInterfaces::virtualSlotOrder_data()
{
    QTest::addColumn<qsizetype>("slot");
    QTest::addColumn<qsizetype>("expected");

    // Slots 0 and 1 are the complete and the deleting destructor.
    QTest::newRow("ocr providerId") << virtualSlot(&OcrProviderPlugin::providerId) << qsizetype(2);
    QTest::newRow("ocr displayName") << virtualSlot(&OcrProviderPlugin::displayName) << qsizetype(3);
    QTest::newRow("ocr isAvailable") << virtualSlot(&OcrProviderPlugin::isAvailable) << qsizetype(4);
    QTest::newRow("ocr recognize") << virtualSlot(&OcrProviderPlugin::recognize) << qsizetype(5);
    // Each interface has its own table, so counting starts again at 2 behind the two destructor
    // entries.
    QTest::newRow("translate providerId") << virtualSlot(&TranslateProviderPlugin::providerId) << qsizetype(2);
    QTest::newRow("translate displayName") << virtualSlot(&TranslateProviderPlugin::displayName) << qsizetype(3);
    QTest::newRow("translate isAvailable") << virtualSlot(&TranslateProviderPlugin::isAvailable) << qsizetype(4);
    QTest::newRow("translate translate") << virtualSlot(&TranslateProviderPlugin::translate) << qsizetype(5);
    QTest::newRow("code scan providerId") << virtualSlot(&CodeScanProviderPlugin::providerId) << qsizetype(2);
    QTest::newRow("code scan displayName") << virtualSlot(&CodeScanProviderPlugin::displayName) << qsizetype(3);
    QTest::newRow("code scan isAvailable") << virtualSlot(&CodeScanProviderPlugin::isAvailable) << qsizetype(4);
    QTest::newRow("code scan scan") << virtualSlot(&CodeScanProviderPlugin::scan) << qsizetype(5);
}

void TestProviderInterfaces::virtualSlotOrder()
{
    QFETCH(qsizetype, slot);
    QFETCH(qsizetype, expected);
    QCOMPARE(slot, expected);
}

void TestProviderInterfaces::recordDefaults()
{
    // A const object without an initializer compiles only if its int and double members have
    // default initializers. A provider that leaves a field unset therefore delivers zero and not
    // an arbitrary value.
    const OcrToken token;
    // isNull is stricter than isEmpty: a default of an empty but non-null string would fail here.
    QVERIFY(token.text.isNull());
    QVERIFY(token.boundingBox.isNull());
    QCOMPARE(token.lineIndex, 0);
    QCOMPARE(token.wordIndex, 0);
    QCOMPARE(token.confidence, 0.0);

    const TranslateSegment segment;
    QCOMPARE(segment.id, 0);
    QVERIFY(segment.text.isNull());

    const CodeScanResult result;
    QVERIFY(result.format.isNull());
    QVERIFY(result.text.isNull());
    QVERIFY(result.points.isEmpty());
}

// No application object is created, as the tests need neither an event loop nor plugins.
QTEST_APPLESS_MAIN(TestProviderInterfaces)

#include "tst_provider_interfaces.moc"
