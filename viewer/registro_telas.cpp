/*
 * Keeps a map from class name to a factory function that builds a screen. registrarTelasQuadrivo
 * fills the map at startup, classes() lists the registered names, and criar looks a name up and
 * calls its factory, throwing ErroDravo when the name is absent or the factory returns null.
 */
#include "registro_telas.h"

#include "frm_resumo_vendas.h"
#include "frm_total_trib.h"
#include "frm_seq_cfe.h"

#include "service/data/erros.h"

namespace dravo::quadrivo {

QStringList RegistroTelas::classes() const
{
    QStringList nomes;
    // std::map iterates in key order, so the names come out sorted by QString comparison, not in
    // registration order.
    for (const auto& [nome, fabrica] : m_fabricas)
        nomes << nome;
    return nomes;
}

QWidget* RegistroTelas::criar(const QString& classe, AmbienteTela& ambiente, QWidget* pai) const
{
    const auto it = m_fabricas.find(classe);
    if (it == m_fabricas.end())
        throw ErroDravo(QStringLiteral("Classe %1 não registrada.").arg(classe));
    QWidget* tela = it->second(ambiente, pai);
    if (!tela)
        throw ErroDravo(QStringLiteral("Classe %1 não criou a tela.").arg(classe));
    return tela;
}

void registrarTelasQuadrivo(RegistroTelas& registro)
{
    // Each screen's piece adds its line here.
    registro.registrar(QStringLiteral("TfrmResumoVendas"),
                       [](AmbienteTela& a, QWidget* pai) -> QWidget* { return new TfrmResumoVendas(a, pai); });
    // registrar assigns into the map, so registering a name a second time replaces the earlier
    // factory.
    registro.registrar(QStringLiteral("TfrmTotalTrib"),
                       [](AmbienteTela& a, QWidget* pai) -> QWidget* { return new TfrmTotalTrib(a, pai); });
    registro.registrar(QStringLiteral("TfrmSeqCFE"),
                       [](AmbienteTela& a, QWidget* pai) -> QWidget* { return new TfrmSeqCFE(a, pai); });
}

}  // namespace dravo::quadrivo
