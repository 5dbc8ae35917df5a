/*
 * Shared support for the common-library suites. A global gtest environment creates one
 * QCoreApplication before the first test and destroys it after the last. The helpers create
 * scratch folders and read or write whole files, and they report problems as gtest failures
 * instead of returning error codes.
 */
#include "apoio.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace dravo::teste {

namespace {

// Paths beside the executable and QProcess want an application object.
class AmbienteQt : public ::testing::Environment {
public:
    void SetUp() override
    {
        // These are static because QCoreApplication keeps references to argc and argv for its
        // whole life, and that life lasts well beyond SetUp.
        static int argc = 1;
        static char nome[] = "test_common";
        static char* argv[] = {nome, nullptr};
        app_ = std::make_unique<QCoreApplication>(argc, argv);
    }
    void TearDown() override { app_.reset(); }

private:
    std::unique_ptr<QCoreApplication> app_;
};

// This runs during static initialization, so gtest takes ownership of the environment and calls
// its SetUp before any test runs.
[[maybe_unused]] ::testing::Environment* const kAmbiente =
    ::testing::AddGlobalTestEnvironment(new AmbienteQt);

}  // namespace

std::unique_ptr<QTemporaryDir> novaPasta()
{
    const QString base = qEnvironmentVariable("DRAVO_TEST_TMP", QDir::tempPath());
    auto pasta = std::make_unique<QTemporaryDir>(base + QStringLiteral("/common-XXXXXX"));
    // A folder that cannot be created is reported as a failure but still returned, so the caller
    // gets an invalid QTemporaryDir and never a null pointer.
    if (!pasta->isValid())
        ADD_FAILURE() << "não foi possível criar pasta temporária em " << base.toStdString();
    return pasta;
}

void gravarBytes(const QString& caminho, const QByteArray& bytes)
{
    QFile arquivo(caminho);
    // ASSERT_* in a void helper returns only from this helper, not from the calling test.
    ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate)) << caminho.toStdString();
    ASSERT_EQ(arquivo.write(bytes), bytes.size());
}

QByteArray lerBytes(const QString& caminho)
{
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "não foi possível ler " << caminho.toStdString();
        return {};
    }
    return arquivo.readAll();
}

}  // namespace dravo::teste
