#pragma once
// The viewer's three connections and where their parameters come from: the point of sale
// (ConexaoFrente, its movement database), its control database (ConexaoFrente2) and the
// back office (ConexaoGestao), all configured from VIZIR.XML. They belong to the worker
// thread (trabalhador.h): they are created, opened, used and closed there only.

#include "common/vizir_record.h"
#include "service/data/conexao.h"
#include "service/data/conexoes.h"
#include "service/data/dialeto.h"

#include <QString>

#include <memory>

namespace dravo::quadrivo {

// Kinds of point of sale (CAMPO_46): they select the driver here and the statements.
enum TipoFrente : int { FrenteMySql = 0, FrenteFirebird = 1, FrenteSqlServer = 2, FrenteOracle = 3 };

// What a connection is opened with (driver, database, host, port, user, password,
// options): a pure function of the record, so every kind can be checked as text, including
// those whose driver is not installed here. An empty driver: the kind has none.
using ParametrosBanco = ParametrosRetaguarda;

// The fields the viewer reads, unscrambled.
struct DadosConexao {
    int bdGestao = 0;   // CAMPO_03
    QString servidorGestao, bancoGestao, usuarioGestao, senhaGestao;  // 01, 05, 08, 09
    int bdFrente = 0;   // CAMPO_46
    QString servidorFrente, bancoFrente, usuarioFrente, senhaFrente;  // 44, 45, 47, 48
    QString servidorFrente2, bancoFrente2, usuarioFrente2, senhaFrente2;  // 60, 61, 63, 64

    // A number field that holds no number counts as a kind with no driver (-1).
    static DadosConexao ler(const VizirRecord& registro);
};

// Point of sale of kind `bd` (0 MariaDB/MySQL, 1 Firebird, 2 SQL Server, 3 Oracle); any
// other kind gets no driver.
ParametrosBanco parametrosFrente(int bd, const QString& servidor, const QString& banco, const QString& usuario,
                                 const QString& senha);
// Back office: 0 Firebird (embedded when the server is LOCALHOST, as the service), 3 Oracle;
// any other kind gets no driver.
ParametrosBanco parametrosGestao(int bd, const QString& servidor, const QString& banco, const QString& usuario,
                                 const QString& senha);

struct Conexoes {
    Conexoes();
    ~Conexoes();

    Conexao& frente() { return *ConexaoFrente; }
    Conexao& frente2() { return *ConexaoFrente2; }
    Conexao& gestao() { return *ConexaoGestao; }
    // The back office's statement differences (Firebird or Oracle).
    const Dialeto& dialetoGestao() const { return m_dialetoGestao; }

    int BDFrente = -1;
    int BDGestao = -1;

    // Each connection is closed, configured and opened in turn (point of sale, its control
    // database); answers empty or "Erro Conexão Banco Frente : " and the driver's text.
    QString FN_ConectaBDFrente(int pBD, const QString& pBanco, const QString& pUser, const QString& pSenha,
                               const QString& pServer, const QString& pBanco2, const QString& pUser2,
                               const QString& pSenha2, const QString& pServer2);
    // The same for the back office: empty or "Erro Conexão Banco Gestão : " and the text.
    QString FN_ConectaBDGestao(int pBD, const QString& pBanco, const QString& pUser, const QString& pSenha,
                               const QString& pServer);
    // Both, from the record: the two texts joined (empty when both opened).
    QString PR_ConectaBancos(const VizirRecord& registro);

    static inline const QString kErroFrente = QStringLiteral("Erro Conexão Banco Frente : ");
    static inline const QString kErroGestao = QStringLiteral("Erro Conexão Banco Gestão : ");

private:
    std::unique_ptr<Conexao> ConexaoFrente;
    std::unique_ptr<Conexao> ConexaoFrente2;
    std::unique_ptr<Conexao> ConexaoGestao;
    Dialeto m_dialetoGestao;
};

// Closes `c`, gives it the driver and parameters and opens it; false with the text in *erro.
bool abrirConexao(Conexao& c, const ParametrosBanco& p, QString* erro);

}  // namespace dravo::quadrivo
