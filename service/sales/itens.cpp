#include "itens.h"

#include "cancelamentos.h"
#include "tributacao.h"
#include "service/shell/servico.h"

namespace dravo {

struct ItensCupom::Consultas {};

ApoioItens& apoioItensPadrao()
{
    static ApoioItens padrao;
    return padrao;
}

ItensCupom::ItensCupom(Servico& s, Tributacoes& tributacoes, Cancelamentos& cancelamentos,
                       std::function<int(int, int)> verificaNfce, ApoioItens& apoio)
    : m_s(s), m_trib(tributacoes), m_canc(cancelamentos), m_verificaNfce(std::move(verificaNfce)), m_apoio(apoio),
      m_q(std::make_unique<Consultas>())
{
}
ItensCupom::~ItensCupom() = default;

void ItensCupom::SetSQL() {}
bool ItensCupom::ProcessaItens(const CupomFrente&, const QList<QSqlRecord>&, int) { return false; }

}  // namespace dravo
