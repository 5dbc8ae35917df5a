#pragma once
// The service's three connections: the back office (DM: SQLConnGST) and the two
// point-of-sale databases on one MySQL/MariaDB server (DMVexa: SQLConnVexa, the
// movement, and SQLConnVexaControle, the control database). All are configured from the
// configuration record; every value is unscrambled before use.

#include "conexao.h"
#include "configuracao.h"
#include "dialeto.h"

#include <functional>
#include <memory>

namespace dravo {

// Where a server field "host:port" (or Firebird's "host/port") is split.
struct EnderecoServidor {
    QString host;
    int porta = -1;  // -1: the driver's default
    static EnderecoServidor ler(const QString& campo);
};

// Parameters the back-office connection is opened with (pure function of the record,
// so the SQL Server and Oracle forms can be checked as text).
struct ParametrosRetaguarda {
    QString driver;       // "QIBASE", "QODBC", "QOCI", or empty when BD configures none
    QString databaseName;
    QString hostName;
    int porta = -1;
    QString usuario;
    QString senha;
    QString opcoes;       // connect options
    static ParametrosRetaguarda montar(const ConfiguracaoServico& cfg, const QString& charsetFirebird);
    // Sets these parameters on a database object of the right driver.
    void aplicar(QSqlDatabase& db) const;
};

class ConexaoRetaguarda {  // DM
public:
    explicit ConexaoRetaguarda(const QString& sufixoNome = {});

    // Shown before refusing the old InterBase driver library (the message box).
    std::function<void(const QString&)> aoMensagem;
    QString charsetFirebird = QStringLiteral("UTF8");

    // Reads the shared values; with tipo 0 (re)configures and opens the back-office
    // connection and answers whether it is open. Other tipo: false. Never throws for a
    // connection failure (the text is in vErro); throws ErroAbortado for the refused
    // driver library.
    bool ConectaBD(int tipo, const ConfiguracaoServico& cfg);

    Conexao& gst() { return *m_gst; }
    const Dialeto& dialeto() const { return m_dialeto; }
    int BD() const { return m_dialeto.bd(); }

    QString vErro;
    int StatusCli = 1;
    int CodStPdv = 1;
    double CrPadrao = 300.0;
    int TipoProcDravo = 0;

private:
    std::unique_ptr<Conexao> m_gst;
    Dialeto m_dialeto;
};

class ConexaoFrente {  // DMVexa
public:
    explicit ConexaoFrente(const QString& sufixoNome = {});

    // (Re)configures and opens the movement connection, then the control connection.
    // Answers whether the movement connection is open; vErroFrente holds the last error.
    bool ConectaBD(const ConfiguracaoServico& cfg);

    Conexao& vexa() { return *m_vexa; }
    Conexao& controle() { return *m_controle; }

    QString vErroFrente;

private:
    static void configurar(Conexao& c, const QString& host, const QString& banco,
                           const QString& usuario, const QString& senha);
    std::unique_ptr<Conexao> m_vexa;
    std::unique_ptr<Conexao> m_controle;
};

}  // namespace dravo
