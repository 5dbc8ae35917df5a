/*
 * Runs the start-up in three steps, each able to stop it with the message the operator sees. First
 * it loads the configuration record from the folder. Then the worker makes the connections while
 * this thread waits. Last, montaQuerys builds the statement set for the point-of-sale kind those
 * connections report. ResultadoInicio carries what each step produced, and ok is set only when all
 * three pass.
 */
#include "inicio.h"

#include "trabalhador.h"

#include <QDir>

namespace dravo::quadrivo {

QString InicioQuadrivo::textoVizirIlegivel(const QString& erro)
{
    // The lines are split by "\r", and the loader's detail is appended right after "Erro :".
    return QStringLiteral("Não foi possível abrir arquivo VIZIR.XML.\r"
                          "Favor, contacte o seu Administrador de Sistemas\r"
                          "(Versão compatível com VIZIR 3.x) Erro :")
           + erro;
}

bool InicioQuadrivo::PR_CarregaVizir(const QString& pasta, VizirRecord* registro, QString* mensagem)
{
    VizirErro erro = VizirErro::Nenhum;
    QString detalhe;
    *registro = VizirRecord::carregar(QDir(pasta).filePath(QStringLiteral("VIZIR.XML")), &erro, &detalhe);
    // NaoEncontrado gets the fixed message, while Ilegivel leaves the switch to the message built
    // from the loader's detail.
    switch (erro) {
    case VizirErro::Nenhum:
        return true;
    case VizirErro::NaoEncontrado:
        *mensagem = kVizirNaoEncontrado;
        return false;
    case VizirErro::Ilegivel:
        break;
    }
    *mensagem = textoVizirIlegivel(detalhe);
    return false;
}

ResultadoInicio InicioQuadrivo::executar(const QString& pasta)
{
    ResultadoInicio r;
    if (!PR_CarregaVizir(pasta, &r.registro, &r.mensagem))
        return r;

    // The connections are opened where they will live.
    const VizirRecord registro = r.registro;
    // registro is captured by value, so the worker uses its own copy; the connection text and
    // BDFrente are both read on the worker's thread and come back in one list.
    const Resposta conexao = m_trabalhador.aguardar([registro](Conexoes& c) {
        const QString texto = c.PR_ConectaBancos(registro);
        return QVariantList{texto, c.BDFrente};
    });
    if (conexao.falhou) {
        r.mensagem = QStringLiteral(" Erro : ") + conexao.erro;
        return r;
    }
    const QVariantList v = conexao.valor.toList();
    // A non-empty text in slot 0 is PR_ConectaBancos's own failure, shown as it stands; falhou
    // above covers the call itself failing.
    if (!v.value(0).toString().isEmpty()) {
        r.mensagem = v.value(0).toString();
        return r;
    }
    r.BDFrente = v.value(1).toInt();

    // An exception from the replaceable montaQuerys is put in the same " Erro : " form as
    // querys.erro, so both end the start-up the same way.
    try {
        r.querys = montaQuerys(r.BDFrente);
    } catch (const std::exception& e) {
        r.querys.erro = QStringLiteral(" Erro : ") + QString::fromUtf8(e.what());
    }
    if (!r.querys.erro.isEmpty()) {
        r.mensagem = r.querys.erro;
        return r;
    }
    r.ok = true;
    return r;
}

}  // namespace dravo::quadrivo
