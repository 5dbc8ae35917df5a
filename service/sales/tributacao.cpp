#include "tributacao.h"

#include "service/shell/servico.h"

namespace dravo {

struct Tributacoes::Consultas {};

Tributacoes::Tributacoes(Servico& s) : m_s(s), m_q(std::make_unique<Consultas>()) {}
Tributacoes::~Tributacoes() = default;

// Placeholders until the binding piece lands: no binding known, every item taxed at 0.
void Tributacoes::SetSQL() {}
QString Tributacoes::RetornaCodigoTributacao(const QString&, int) { return {}; }
void Tributacoes::AtribuiTributacao(const QString&, double valorItem, double& ValICMS, double& ValBCICMS,
                                    QString& DesSitTrib)
{
    ValICMS = 0;
    ValBCICMS = valorItem;
    DesSitTrib = QStringLiteral("T");
}
int Tributacoes::SelecionaTributacao(const QString&) { m_atual.reset(); return 0; }
bool Tributacoes::validaVinculoTributacoes() { return false; }
void Tributacoes::registraTributacoesDivergentes(const QString&, const QString&, const QString&, const QString&,
                                                 const QString&, const QString&) {}
QString Tributacoes::BuscaTipoFinalizadoraTributacao(double) { return {}; }
int Tributacoes::VerificaPdvTruncaArredonda(int, int) { return 0; }
QString Tributacoes::consultaValidaTribRet(const Dialeto&) { return {}; }
QString Tributacoes::consultaConsTrib(const Dialeto&) { return {}; }
QString textoAliquota(const QVariant&) { return {}; }

}  // namespace dravo
