#pragma once
// One store for a sales test: fresh point-of-sale databases on the private MariaDB, a new
// back-office Firebird file and a started Servico on them (point-of-sale store 1 and
// back-office store 1, version 5000), with what it recorded (occurrences, trace points)
// and small helpers that put rows in and read them back through test connections.

#include "ambiente.h"
#include "loja_online.h"
#include "porta_gravadora.h"

#include "db/loader/testdb.h"
#include "service/core/depuracao.h"
#include "service/shell/servico.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QStringList>
#include <QVariant>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// Texts shown as texts when an expectation fails.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace dravo::vendas {

using teste::kCnpjLoja;
inline const QDate kDia(2024, 7, 15);

// A 44-digit access key with its modulo-11 check digit. NFC-e (model 65): state, YYMM,
// CNPJ, model, series (3), number (9), emission type, code (8). SAT CF-e (model 59):
// state, YYMM, CNPJ, model, SAT serial (9), CF-e number (6), code (6).
QString chaveNfce(int serie, int numero, const QString& codigo = QStringLiteral("12345678"));
QString chaveSat(const QString& serieSat, int numeroCfe, const QString& codigo = QStringLiteral("123456"));
QString comDigito(const QString& chave43);


struct LojaFrenteTeste {
    int nroloja = 1;
    QString cgc = kCnpjLoja;
};

class LojaVendas {
public:
    // The first store is the one served (CodLoja 1, CodLojaVexa = its nroloja).
    explicit LojaVendas(const QList<LojaFrenteTeste>& lojas = {LojaFrenteTeste{}});
    ~LojaVendas();

    Servico& s() { return *m_servico; }
    teste::PortaGravadora porta;
    Depuracao dep;
    QStringList tracos;  // every trace point since the start, in order

    QStringList titulosOcorrencias() const;
    const OcorrenciaInfo* ocorrencia(const QString& titulo) const;

    // Test connections (not the service's).
    QSqlDatabase bo();
    QSqlDatabase mov();
    QSqlDatabase ctl();
    QVariant valor(QSqlDatabase db, const QString& sql, const QVariantList& params = {});
    void executar(QSqlDatabase db, const QString& sql, const QVariantList& params = {});
    int contar(QSqlDatabase db, const QString& sql, const QVariantList& params = {});

    // Point of sale.
    void versaoFrente(int versao);
    void cupom(int loja, const QString& pdv, const QDate& data, const QString& nrocupom, int lv = 0);
    void nfce(int loja, const QString& pdv, const QDate& data, const QString& nrocupom, int numero, const QString& chave,
              int status = 1, const QDateTime& emissao = {}, int lv = 0, const QString& pis = QStringLiteral("0.65"),
              const QString& cofins = QStringLiteral("3.00"), const QString& protocolo = QString());
    void fpagto(int loja, const QString& pdv, const QDate& data, const QString& nrocupom, int sequencia, int lv = 0);
    int lvCupom(int loja, const QString& pdv, const QDate& data, const QString& nrocupom);

    // Back office.
    void pdv(int loja, int pdv, const QVariant& flgNfce, const QVariant& codSat = {});
    void sat(int codSat, const QString& serie);
    void seq(int loja, const QDate& data, int pdv, int cupom, int numCfe = 0, const QVariant& chave = {});
    void item(int loja, const QDate& data, int pdv, int cupom, double valor = 10.0, const QString& cancelado = QStringLiteral("N"));

private:
    teste::AmbienteLoja m_amb;
    std::unique_ptr<Servico> m_servico;
};

}  // namespace dravo::vendas
