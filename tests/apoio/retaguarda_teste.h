#pragma once
// A back office for the tests that read it: a fresh embedded Firebird file with the whole
// schema, opened through the service's own connection, and the occurrence log on it.

#include "exigencia.h"
#include "porta_gravadora.h"
#include "service/data/conexoes.h"
#include "service/core/registro_ocorrencias.h"
#include "service/core/depuracao.h"
#include "service/core/estado_processo.h"

#include <QVariant>

#include <gtest/gtest.h>

#include <memory>

namespace dravo::teste {

// The embedded engine needs the environment of scripts/lib/servers.sh
// (dravo_prepare_embedded_firebird); without it the test is skipped, never passed.
#define DRAVO_EXIGE_FIREBIRD()                                                                  \
    do {                                                                                        \
        if (!qEnvironmentVariableIsSet("FIREBIRD"))                                             \
            DRAVO_SEM_SERVIDORES("FIREBIRD não definido: prepare o Firebird embutido "               \
                            "(dravo_prepare_embedded_firebird de scripts/lib/servers.sh)");       \
    } while (0)

class Retaguarda {
public:
    // Creates the file and opens it; throws std::runtime_error when it cannot.
    Retaguarda();
    ~Retaguarda();

    Conexao& conexao() { return m_dm.gst(); }
    RegistroOcorrencias& log() { return *m_log; }

    // Statements of the test itself, each committed.
    void executar(const QString& sql, const QVariantList& valores = {});
    QVariant valor(const QString& sql, const QVariantList& valores = {});

    // Holidays (day, month), replacing the ones there.
    void feriados(const QList<std::pair<int, int>>& diasMeses);
    // A finance entity with its grace days (a null QVariant for none).
    void entidade(int codigo, const QVariant& diasCarencia);

private:
    QString m_caminho;
    ConexaoRetaguarda m_dm;
    EstadoProcesso m_estado;
    Depuracao m_depuracao;
    PortaGravadora m_porta;
    std::unique_ptr<RegistroOcorrencias> m_log;
};

// Fixture of the tests that read the back office: one file per suite, created before
// its first test.
class ComRetaguarda : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;

    static Retaguarda& bo() { return *s_bo; }

private:
    static std::unique_ptr<Retaguarda> s_bo;
    static QString s_erro;
};

}  // namespace dravo::teste
