/*
 * Opens each built plugin library and compares it with a table of literal values: its embedded
 * metadata, its casts to the provider interfaces, its meta-object and the lifetime of its root
 * object. Test rows carry only a plugin's name; openPlugin turns it into the expected values, the
 * file path and a loader opened as far as the test asks. A loaded library and its root object stay
 * in the process after the loader is gone, so the tests share them and the order of the slots
 * matters.
 */
#include "plugin/provider_interfaces.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibrary>
#include <QPluginLoader>
#include <QPointer>
#include <QTest>
#include <QThread>

#include <memory>

using namespace Qt::StringLiterals;

using namespace kelopane::plugin;

namespace {

// The values are literals and not read from the plugins, so a change to a plugin's metadata,
// namespace or interface shows up as a failed comparison.
struct ExpectedPlugin
{
    QString name;
    QByteArray iid;
    // The bare class name, as the metadata's className key gives it; qualifiedClassName is the one
    // the meta-object reports.
    QString className;
    QByteArray qualifiedClassName;
    QByteArray interfaceName;
    QString providerId;
    QString displayName;
    QString type;
    // Empty when the metadata has no description key at all.
    QString description;
};

const QList<ExpectedPlugin> &expectedPlugins()
{
    // Built on the first call and kept until the process exits, so expectedPlugin can hand out
    // references to its elements.
    static const QList<ExpectedPlugin> plugins = {
        {u"kelo-pane-ocr-rapid"_s, "kelo-pane.OcrProviderPlugin/1.0", u"RapidOcrPlugin"_s,
         "kelopane::ocr_rapid::RapidOcrPlugin", "kelopane::plugin::OcrProviderPlugin",
         u"rapid-onnx"_s, u"PP-OCR (ONNX Runtime)"_s, u"ocr"_s,
         u"PP-OCR text recognition provider backed by ONNX Runtime"_s},
        {u"kelo-pane-translate-openai"_s, "kelo-pane.TranslateProviderPlugin/1.0",
         u"OpenAiTranslatePlugin"_s, "kelopane::translate_openai::OpenAiTranslatePlugin",
         "kelopane::plugin::TranslateProviderPlugin", u"openai-compatible"_s,
         u"OpenAI Compatible"_s, u"translation"_s, QString()},
        {u"kelo-pane-code-scan-zxing"_s, "kelo-pane.CodeScanProviderPlugin/1.0",
         u"ZxingCodeScanPlugin"_s, "kelopane::code_scan_zxing::ZxingCodeScanPlugin",
         "kelopane::plugin::CodeScanProviderPlugin", u"zxing-cpp"_s, u"ZXing-C++"_s,
         u"code-scan"_s, QString()},
    };
    return plugins;
}

const ExpectedPlugin &expectedPlugin(const QString &name)
{
    for (const ExpectedPlugin &plugin : expectedPlugins()) {
        if (plugin.name == name)
            return plugin;
    }
    // qFatal ends the process, which is why no return follows the loop. Test rows take their names
    // from the same list, so only a name missing from expectedPlugins gets here.
    qFatal("no expected values for plugin %s", qPrintable(name));
}

QString pluginFile(const QString &name)
{
    // The macro is a string literal joined to the pattern at compile time: "kelo-pane-ocr-rapid"
    // gives the plugin folder followed by "/libkelo-pane-ocr-rapid.so".
    return QStringLiteral(KELO_PANE_PLUGIN_DIR "/lib%1.so").arg(name);
}

QJsonObject expectedMetaData(const ExpectedPlugin &plugin)
{
    QJsonObject capability{{u"displayName"_s, plugin.displayName},
                           {u"providerId"_s, plugin.providerId},
                           {u"type"_s, plugin.type}};
    // The caller compares whole objects, so a key that a plugin adds, drops or changes fails the
    // test, while the order of the keys has no effect.
    QJsonObject metaData{{u"name"_s, plugin.name},
                         {u"vendor"_s, u"kelo-pane"_s},
                         {u"version"_s, u"1.0.0"_s},
                         {u"license"_s, u"MIT"_s},
                         {u"keloPaneMinVersion"_s, u"0.1.38"_s},
                         {u"capabilities"_s, QJsonArray{capability}}};
    // A missing key and an empty string are different in a JSON comparison, so the key is added
    // only for a plugin that has a description.
    if (!plugin.description.isEmpty())
        metaData.insert(u"description"_s, plugin.description);
    return metaData;
}

struct Identity
{
    QString providerId;
    QString displayName;
};

// Reads the identity through whichever provider interface the object implements.
bool identityOf(QObject *object, Identity *identity)
{
    // The first interface that answers wins. When none does, the function returns false and leaves
    // identity as it was.
    if (auto *ocr = qobject_cast<OcrProviderPlugin *>(object)) {
        *identity = {ocr->providerId(), ocr->displayName()};
        return true;
    }
    if (auto *translate = qobject_cast<TranslateProviderPlugin *>(object)) {
        *identity = {translate->providerId(), translate->displayName()};
        return true;
    }
    if (auto *codeScan = qobject_cast<CodeScanProviderPlugin *>(object)) {
        *identity = {codeScan->providerId(), codeScan->displayName()};
        return true;
    }
    return false;
}

// The interface base found by the compiler's own cast, independent of qt_metacast.
void *interfaceBase(QObject *object, const QByteArray &iid)
{
    // dynamic_cast goes sideways from the QObject base to the interface base. The result is
    // already adjusted to the interface's own address when it becomes a void pointer, so it can be
    // compared with what qt_metacast returns.
    if (iid == qobject_interface_iid<OcrProviderPlugin *>())
        return dynamic_cast<OcrProviderPlugin *>(object);
    if (iid == qobject_interface_iid<TranslateProviderPlugin *>())
        return dynamic_cast<TranslateProviderPlugin *>(object);
    if (iid == qobject_interface_iid<CodeScanProviderPlugin *>())
        return dynamic_cast<CodeScanProviderPlugin *>(object);
    // An iid outside the three interfaces gives null, which interfaceCast reports as a failure.
    return nullptr;
}

using InstanceFunction = QObject *(*)();

// What qt_metacast should return for a name: null, the object's own address, the address of its
// interface base, or whatever QObject's implementation gives for the same name.
enum MetacastAnswer { AnswerNull, AnswerObject, AnswerInterface, AnswerOfQObject };

// A row's plugin as the test sees it: what it should be, its file and a loader
// for it, which has loaded the plugin and made its instance if asked to.
struct OpenedPlugin
{
    ExpectedPlugin expected;
    QString file;
    QPluginLoader loader;
    // Not owned: the object belongs to the plugin library. It is set only by Opening::Instance and
    // stays null for the other two.
    QObject *object = nullptr;
};

// How far openPlugin goes. Loaded maps the library without asking for the root object; Instance
// does both, as instance() loads the library when needed.
enum class Opening { MetadataOnly, Loaded, Instance };

// Every plugin is built with the tests, so a missing file is a failure, never a skip.
bool openPlugin(const QString &name, Opening opening, OpenedPlugin *plugin, QString *error)
{
    // Filled in before anything can fail. On failure the function returns false with a message in
    // error, which the tests pass on to QVERIFY2.
    plugin->expected = expectedPlugin(name);
    plugin->file = pluginFile(name);
    if (!QFileInfo::exists(plugin->file)) {
        *error = u"plugin file %1 is missing"_s.arg(plugin->file);
        return false;
    }
    plugin->loader.setFileName(plugin->file);
    switch (opening) {
    case Opening::MetadataOnly:
        return true;
    case Opening::Loaded:
        if (plugin->loader.load())
            return true;
        // Both failing cases leave the switch and share the exit below, where the loader's own
        // message becomes the error.
        break;
    case Opening::Instance:
        plugin->object = plugin->loader.instance();
        if (plugin->object)
            return true;
        break;
    }
    *error = plugin->loader.errorString();
    return false;
}

} // namespace

// Qt Test pairs each slot with the _data slot of the same name and calls the test once per row, in
// declaration order.
class TestPluginPackaging : public QObject
{
    Q_OBJECT

private slots:
    // This test has to stay ahead of those that load plugins: it expects isLoaded to be false, and
    // a library loaded by an earlier test would still be loaded.
    void metadataWithoutInstance_data() { addPluginRows(); }
    void metadataWithoutInstance();
    void interfaceCast_data() { addPluginRows(); }
    void interfaceCast();
    void metacast_data();
    void metacast();
    void metaObjectDeclaresNothing_data() { addPluginRows(); }
    void metaObjectDeclaresNothing();
    void instanceIsShared_data() { addPluginRows(); }
    void instanceIsShared();
    void instanceRecreatedAfterDelete_data() { addPluginRows(); }
    void instanceRecreatedAfterDelete();
    void identityMatchesMetadata_data() { addPluginRows(); }
    void identityMatchesMetadata();

private:
    static void addPluginRows();
    static InstanceFunction instanceFunction(const QString &file);
};

// The plugin name is both the row's tag and its only value, so one plugin can be picked on the
// command line, as in interfaceCast:kelo-pane-ocr-rapid.
void TestPluginPackaging::addPluginRows()
{
    QTest::addColumn<QString>("plugin");
    for (const ExpectedPlugin &plugin : expectedPlugins())
        QTest::newRow(qPrintable(plugin.name)) << plugin.name;
}

InstanceFunction TestPluginPackaging::instanceFunction(const QString &file)
{
    // qt_plugin_instance is the C function that Q_PLUGIN_METADATA exports. Destroying the QLibrary
    // does not unload the file, so the returned address stays valid; it is null when the symbol
    // cannot be resolved.
    QLibrary library(file);
    return reinterpret_cast<InstanceFunction>(library.resolve("qt_plugin_instance"));
}

void TestPluginPackaging::metadataWithoutInstance()
{
    QFETCH(QString, plugin);
    OpenedPlugin opened;
    QString error;
    QVERIFY2(openPlugin(plugin, Opening::MetadataOnly, &opened, &error), qPrintable(error));
    const ExpectedPlugin &expected = opened.expected;

    const QJsonObject metaData = opened.loader.metaData();
    QVERIFY2(!metaData.isEmpty(), qPrintable(opened.loader.errorString()));
    // Reading the metadata must not load the library, since a host has to be able to list plugins
    // without running their code.
    QVERIFY(!opened.loader.isLoaded());

    // IID and className are written by moc, while MetaData holds the plugin's JSON file.
    QCOMPARE(metaData.value(u"IID"_s).toString(), QString::fromLatin1(expected.iid));
    QCOMPARE(metaData.value(u"className"_s).toString(), expected.className);
    QCOMPARE(metaData.value(u"MetaData"_s).toObject(), expectedMetaData(expected));
}

void TestPluginPackaging::interfaceCast()
{
    QFETCH(QString, plugin);
    OpenedPlugin opened;
    QString error;
    QVERIFY2(openPlugin(plugin, Opening::Instance, &opened, &error), qPrintable(error));
    const ExpectedPlugin &expected = opened.expected;
    QObject *object = opened.object;

    void *base = interfaceBase(object, expected.iid);
    QVERIFY(base);
    // The interface is a second base next to QObject and so has another address. If both were
    // equal, the comparisons below could not tell an adjusted pointer from an unadjusted one.
    QVERIFY(base != static_cast<void *>(object));
    const bool isOcr = expected.iid == qobject_interface_iid<OcrProviderPlugin *>();
    const bool isTranslate = expected.iid == qobject_interface_iid<TranslateProviderPlugin *>();
    const bool isCodeScan = expected.iid == qobject_interface_iid<CodeScanProviderPlugin *>();
    // For the OCR plugin isOcr alone is true: this cast must give base, and the two below must
    // give null.
    QCOMPARE(static_cast<void *>(qobject_cast<OcrProviderPlugin *>(object)), isOcr ? base : nullptr);
    QCOMPARE(static_cast<void *>(qobject_cast<TranslateProviderPlugin *>(object)), isTranslate ? base : nullptr);
    QCOMPARE(static_cast<void *>(qobject_cast<CodeScanProviderPlugin *>(object)), isCodeScan ? base : nullptr);
}

void TestPluginPackaging::metacast_data()
{
    QTest::addColumn<QString>("plugin");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<int>("answer");

    for (const ExpectedPlugin &plugin : expectedPlugins()) {
        // Fills in the plugin column and returns the row, so each line below streams only the name
        // and the answer. With ten fixed rows and two for each of the two other plugins, a plugin
        // gets 14 rows, 42 in all.
        const auto row = [&plugin](const char *label) -> QTestData & {
            return QTest::addRow("%s %s", qPrintable(plugin.name), label) << plugin.name;
        };
        // A null array here and an empty one further down are separate cases; metacast tells them
        // apart with isNull.
        row("null") << QByteArray() << int(AnswerNull);
        row("class name") << plugin.qualifiedClassName << int(AnswerObject);
        row("interface name") << plugin.interfaceName << int(AnswerInterface);
        row("iid") << plugin.iid << int(AnswerInterface);
        row("QObject") << QByteArray("QObject") << int(AnswerOfQObject);
        row("empty") << QByteArray("") << int(AnswerOfQObject);
        row("unqualified class name") << plugin.className.toLatin1() << int(AnswerOfQObject);
        row("class name in upper case") << plugin.qualifiedClassName.toUpper() << int(AnswerOfQObject);
        // Cuts "kelo-pane.OcrProviderPlugin/1.0" down to "kelo-pane.OcrProviderPlugin", which must
        // not match, as the version is part of the identifier.
        row("iid without version") << plugin.iid.left(plugin.iid.indexOf('/')) << int(AnswerOfQObject);
        row("iid with suffix") << plugin.iid + ' ' << int(AnswerOfQObject);
        for (const ExpectedPlugin &other : expectedPlugins()) {
            if (other.name == plugin.name)
                continue;
            row(qPrintable(u"iid of %1"_s.arg(other.name))) << other.iid << int(AnswerOfQObject);
            row(qPrintable(u"interface of %1"_s.arg(other.name))) << other.interfaceName
                                                                                << int(AnswerOfQObject);
        }
    }
}

void TestPluginPackaging::metacast()
{
    QFETCH(QString, plugin);
    QFETCH(QByteArray, name);
    QFETCH(int, answer);
    OpenedPlugin opened;
    QString error;
    QVERIFY2(openPlugin(plugin, Opening::Instance, &opened, &error), qPrintable(error));
    QObject *object = opened.object;

    // constData never returns null, not even for a null QByteArray, so the null query has to be
    // chosen by hand.
    const char *query = name.isNull() ? nullptr : name.constData();
    void *result = object->qt_metacast(query);
    switch (answer) {
    case AnswerNull:
        QCOMPARE(result, nullptr);
        break;
    case AnswerObject:
        QCOMPARE(result, static_cast<void *>(object));
        break;
    case AnswerInterface:
        // moc takes the interface name from the base-class list as written
        // there, so a base named relative to the namespace misses this answer.
        QVERIFY2(result, qPrintable(u"qt_metacast does not answer to %1"_s
                                        .arg(QString::fromLatin1(name))));
        // Rows with this answer use only the plugin's own interface name or iid, so the expected
        // iid finds the right base for both.
        QCOMPARE(result, interfaceBase(object, opened.expected.iid));
        break;
    case AnswerOfQObject:
        // The qualified call bypasses the plugin's override. Names the plugin does not know must
        // fall through to this same result: the object for "QObject", null for a foreign iid.
        QCOMPARE(result, object->QObject::qt_metacast(query));
        break;
    }
}

void TestPluginPackaging::metaObjectDeclaresNothing()
{
    QFETCH(QString, plugin);
    OpenedPlugin opened;
    QString error;
    QVERIFY2(openPlugin(plugin, Opening::Instance, &opened, &error), qPrintable(error));

    const QMetaObject *meta = opened.object->metaObject();
    const QMetaObject &base = QObject::staticMetaObject;
    QCOMPARE(QByteArray(meta->className()), opened.expected.qualifiedClassName);
    QCOMPARE(meta->superClass(), &base);
    // These counts include inherited entries, so being equal to QObject's means that the plugin
    // adds none of its own.
    QCOMPARE(meta->methodCount(), base.methodCount());
    QCOMPARE(meta->propertyCount(), base.propertyCount());
    QCOMPARE(meta->enumeratorCount(), base.enumeratorCount());
    QCOMPARE(meta->classInfoCount(), base.classInfoCount());
    // Constructors are not inherited in the meta-object, so this count is compared with zero
    // instead of QObject's.
    QCOMPARE(meta->constructorCount(), 0);
}

void TestPluginPackaging::instanceIsShared()
{
    QFETCH(QString, plugin);
    OpenedPlugin opened;
    QString error;
    QVERIFY2(openPlugin(plugin, Opening::Instance, &opened, &error), qPrintable(error));
    const InstanceFunction instance = instanceFunction(opened.file);
    QVERIFY(instance);

    // Called directly, so that a cache in the loader cannot hide a plugin that
    // builds a new object on every call.
    QObject *first = instance();
    QCOMPARE(first, opened.object);
    QCOMPARE(instance(), first);
    // A parent would delete the shared object along with itself, while the plugin still hands it
    // out.
    QVERIFY(!first->parent());
}

void TestPluginPackaging::instanceRecreatedAfterDelete()
{
    QFETCH(QString, plugin);
    OpenedPlugin opened;
    QString error;
    QVERIFY2(openPlugin(plugin, Opening::Loaded, &opened, &error), qPrintable(error));
    const InstanceFunction instance = instanceFunction(opened.file);
    QVERIFY(instance);

    // QPointer turns null when the object is deleted, which the check after the delete relies on.
    QPointer<QObject> first = instance();
    QVERIFY(first);
    delete first.data();
    QVERIFY(!first);

    QObject *second = instance();
    QVERIFY(second);
    Identity identity;
    // The new object may land at the freed address, so comparing the two pointers would prove
    // nothing; the test asks the new one for its identity instead.
    QVERIFY(identityOf(second, &identity));
    QCOMPARE(identity.providerId, opened.expected.providerId);
    QCOMPARE(instance(), second);
    // The loader must follow to the new object and not keep the deleted one.
    QCOMPARE(opened.loader.instance(), second);
}

void TestPluginPackaging::identityMatchesMetadata()
{
    QFETCH(QString, plugin);
    OpenedPlugin opened;
    QString error;
    QVERIFY2(openPlugin(plugin, Opening::Instance, &opened, &error), qPrintable(error));
    QObject *object = opened.object;
    const QJsonArray capabilities = opened.loader.metaData()
                                        .value(u"MetaData"_s)
                                        .toObject()
                                        .value(u"capabilities"_s)
                                        .toArray();
    QCOMPARE(capabilities.size(), 1);
    const QJsonObject capability = capabilities.first().toObject();

    Identity identity;
    QVERIFY(identityOf(object, &identity));
    QCOMPARE(identity.providerId, capability.value(u"providerId"_s).toString());
    QCOMPARE(identity.displayName, capability.value(u"displayName"_s).toString());

    Identity fromOtherThread;
    bool found = false;
    // The lambda writes to locals by reference. That works because wait() returns only after the
    // thread has ended, before the results are read and before the locals go away.
    std::unique_ptr<QThread> thread(QThread::create([&] { found = identityOf(object, &fromOtherThread); }));
    thread->start();
    QVERIFY(thread->wait());
    QVERIFY(found);
    QCOMPARE(fromOtherThread.providerId, identity.providerId);
    QCOMPARE(fromOtherThread.displayName, identity.displayName);
}

QTEST_GUILESS_MAIN(TestPluginPackaging)

#include "tst_plugin_packaging.moc"
