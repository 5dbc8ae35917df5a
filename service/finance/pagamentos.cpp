#include "pagamentos.h"

#include <QVariant>

namespace dravo {

namespace {

QString texto(const QSqlRecord& r, const char* campo) { return r.value(QLatin1String(campo)).toString().trimmed(); }
int inteiro(const QSqlRecord& r, const char* campo) { return r.value(QLatin1String(campo)).toInt(); }
double real(const QSqlRecord& r, const char* campo) { return r.value(QLatin1String(campo)).toDouble(); }

}  // namespace

LinhaPagamento LinhaPagamento::de(const QSqlRecord& r)
{
    LinhaPagamento l;
    l.dataproc = r.value(QStringLiteral("dataproc")).toDate();
    l.cod_loja = inteiro(r, "nroloja");
    l.num_pdv = texto(r, "pdv");
    l.num_cupom = texto(r, "nrocupom");
    l.num_seq_fin = inteiro(r, "sequencia");
    l.cod_finalizadora = inteiro(r, "codfpagto");
    l.val_receb_fin = real(r, "Valor");
    l.val_troco_fin = inteiro(r, "troco");
    l.val_troco = real(r, "troco_cupom");
    l.val_recebido = real(r, "total_cupom");
    l.cod_vendedor = texto(r, "codVendedor");
    l.cod_cliente = texto(r, "codigocliente");
    const QTime fim = r.value(QStringLiteral("horafim")).toTime();
    l.hora_mov = fim.isValid() ? fim : r.value(QStringLiteral("HoraMinSeg")).toTime();
    l.num_cpfcgc_cheq = texto(r, "CpfCgc");
    l.cod_operador = texto(r, "operador");
    l.tipo_operacao = inteiro(r, "tipooperacao");
    l.cod_supervisor = texto(r, "supervisor_cheque");
    if (l.cod_supervisor.isEmpty())
        l.cod_supervisor = texto(r, "supervisor_tef");
    l.num_banco = texto(r, "banco");
    l.num_agencia = texto(r, "agencia");
    l.num_conta = texto(r, "conta");
    l.num_cheque = texto(r, "nrocheque");
    l.num_cmc7 = texto(r, "cmc7");
    l.datadep = r.value(QStringLiteral("datadep")).toDate();
    l.band_sitef = texto(r, "codbandeira");
    l.autor_sitef = texto(r, "nsutrans");
    l.cod_rede_sitef = texto(r, "codrede");
    l.rede_sitef = texto(r, "rede");
    l.nsu_host = texto(r, "nsuhost");
    l.cod_estabelecimento = texto(r, "codestabelecimento");
    l.num_bin_sitef = texto(r, "nrocartao");
    l.num_parc_sitef = inteiro(r, "parcelas");
    l.cod_cliente_convenio = inteiro(r, "codconvenio");
    l.cpfcliente_convenio = texto(r, "cpfcliente");
    l.quant_parc_conv = inteiro(r, "numparcelas");
    l.quant_val_parc_conv = real(r, "valorparcela");
    l.Dta_venc_convenio = r.value(QStringLiteral("dataVencimento")).toDate();
    // Derived by the cursor's statement (the point of sale rounds the card instalment).
    l.QUANT_PARC = inteiro(r, "QUANT_PARC");
    l.QUANT_VAL_PARC = real(r, "QUANT_VAL_PARC");
    return l;
}

QString teclaFinalizadora(const QString& referencia)
{
    const QString t = referencia.trimmed();
    return t.size() == 1 ? QLatin1Char('0') + t : t;
}

int codigoTipoOperacao(int tipoOperacao)
{
    switch (tipoOperacao) {
    case 1: return 3;
    case 2: return 80;
    case 4: return 90;
    case 5: return 70;
    case 6: return 3;
    case 9: return 91;
    case 12: return 11;
    default: return tipoOperacao;
    }
}

}  // namespace dravo
