#include "cancelamentos.h"

#include "service/shell/servico.h"

namespace dravo {

struct Cancelamentos::Consultas {};

Cancelamentos::Cancelamentos(Servico& s, ApoioDocumentos& apoio)
    : m_s(s), m_apoio(apoio), m_q(std::make_unique<Consultas>())
{
}
Cancelamentos::~Cancelamentos() = default;

QString mesReferencia(const QDate& data) { return data.toString(QStringLiteral("MMyyyy")); }

// Placeholders until the cancellation piece lands: nothing is undone.
bool Cancelamentos::PR_CancVendaCoo(const QDate&, int, int, int) { return true; }
bool Cancelamentos::cancelamentoVendaCOO(const QDate&, int, int, int, bool, bool, const QString&, const QString&, int,
                                         std::optional<int>)
{
    return true;
}
void Cancelamentos::processaCancelamentoCupom(const CupomFrente&) {}
void Cancelamentos::CancelamentoVenda(const QString&, const QDate&, int, bool, const std::function<void(const QString&)>&) {}
void Cancelamentos::ReprocessaCancelamento(int, const QDateTime&) {}

}  // namespace dravo
