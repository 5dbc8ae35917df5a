#pragma once
// An online store whose receipts can be left as an earlier failure would leave them (a
// sequence row without items, a receipt carried without one of its items), with the two
// payment methods a receipt's money needs (cash "01", card "03" at 30 days), and the
// look-ups of what each side holds for a receipt.

#include "loja_online.h"
#include "quedas.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>

// Texts shown as texts when an expectation fails.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << '[' << l.join(QStringLiteral(" / ")).toStdString() << ']'; }

namespace dravo::teste {

struct LojaReprocesso : LojaOnline {
    explicit LojaReprocesso(const OpcoesLojaOnline& o = {}) : LojaOnline(o)
    {
        for (const auto& [tipo, status] : {std::pair{3, "S"}, {11, "N"}, {24, "N"}})
            amb.executar(amb.bo(), QStringLiteral("INSERT INTO TAB_TIPO_MOV (COD_TIPO, STATUS_TIPO) VALUES (?, ?)"),
                         {tipo, QLatin1String(status)});
        for (const auto& [codigo, tipo, dias] : {std::tuple{1, 0, 0}, {3, 1, 30}}) {
            meiospagto(codigo, codigo);
            amb.executar(amb.bo(), QStringLiteral("INSERT INTO TAB_ENTIDADE (COD_ENTIDADE, DES_ENTIDADE, NUM_TIPO) VALUES (?, ?, ?)"),
                         {codigo, QStringLiteral("MEIO %1").arg(codigo), tipo});
            amb.executar(amb.bo(), QStringLiteral("INSERT INTO TAB_ENTIDADE_LOJA (COD_ENTIDADE, COD_LOJA, DES_TECLA, COD_CONDICAO, "
                                                  "NUM_CONDICAO, NUM_DIA_BASE, FLG_SINTETICO, FLG_CARTAO_PARC_ADM) VALUES "
                                                  "(?, 1, ?, 2, ?, 0, 'N', 'N')"),
                         {codigo, QStringLiteral("0%1").arg(codigo), dias});
        }
    }

    // A sale of today: item A (2 x 10.00) and, unless it is to arrive later, item B
    // (1 x 5.00); paid 15.00 by card and 15.00 in cash with 5.00 change.
    void venda(const QString& numero, bool comItemB = true)
    {
        cupom(numero);
        totalCupom(numero, 25, 5);
        item(numero, 1, kEanA, 2, 20, "1");
        if (comItemB)
            itemB(numero);
        fpagtoCupom(numero, 1, 3, 15);
        regtef(numero, 1, 1, QStringLiteral("411111******1111"), QStringLiteral("123"), QStringLiteral("4"), QStringLiteral("REDE"));
        fpagtoCupom(numero, 2, 1, 15, 500);
    }
    void itemB(const QString& numero) { item(numero, 2, kEanB, 1, 5, "I"); }

    // The receipt's money as the back office holds it: payment lines, receivables and
    // treasury movements, one text each, in a fixed order.
    QStringList livros(int cupom)
    {
        const char* consultas[] = {
            "SELECT 'F', NUM_SEQ_FIN, COD_FINALIZADORA, VAL_RECEBIDO, VAL_TROCO, VAL_LIQUIDO, NUM_DOCTO, NUM_PARCELA, "
            "COD_TIPO FROM TAB_CUPOM_FINALIZADORA WHERE NUM_CUPOM_FISCAL = ?",
            "SELECT 'R', NUM_SEQ_FIN, VAL_PARCELA, DTA_VENCIMENTO, NUM_DOCTO, NUM_PARCELA, COD_ENTIDADE FROM TAB_FLUXO "
            "WHERE NUM_CUPOM_FISCAL = ?",
            "SELECT 'T', NUM_SEQ, COD_TIPO, STATUS_MOV, VALOR_MOV, COD_ENTIDADE FROM TAB_CAIXA_MOV_TEMP "
            "WHERE NUM_CUPOM_FISCAL = ?",
        };
        QStringList linhas;
        for (const char* sql : consultas) {
            QSqlQuery q(amb.bo());
            q.prepare(QLatin1String(sql));
            q.addBindValue(cupom);
            if (!q.exec())
                throw std::runtime_error(sql);
            while (q.next()) {
                QStringList campos;
                for (int i = 0; i < q.record().count(); ++i)
                    campos << q.value(i).toString().trimmed();
                linhas << campos.join(QLatin1Char(' '));
            }
        }
        std::sort(linhas.begin(), linhas.end());
        return linhas;
    }

    // A receipt left carried without items: its point-of-sale row read, its sequence
    // row in the back office (store 1, terminal 1 on both sides unless told).
    void cupomLido(int nroloja, int cupom, const QDate& d, int lido = 1)
    {
        amb.executar(amb.mov(), QStringLiteral("INSERT INTO cupom (nroloja, pdv, dataproc, nrocupom, tipooperacao, FlagFimCupom, "
                                               "lvretaguarda) VALUES (?, '001', ?, ?, 1, 1, ?)"),
                     {nroloja, d, QStringLiteral("%1").arg(cupom, 6, 10, QLatin1Char('0')), lido});
    }
    void sequencia(int cupom, const QDate& d, const char* cancelado = "N", int loja = 1)
    {
        amb.executar(amb.bo(), QStringLiteral("INSERT INTO TAB_SEQ_CUPOM (COD_LOJA, DTA_SEQ, NUM_PDV, NUM_SEQ, FLG_CANCELADO) "
                                              "VALUES (?, ?, 1, ?, ?)"),
                     {loja, d, cupom, QLatin1String(cancelado)});
    }
    int sequencias(int cupom, const QDate& d)
    {
        return amb.contar(amb.bo(), QStringLiteral("SELECT COUNT(*) FROM TAB_SEQ_CUPOM WHERE NUM_SEQ = ? AND DTA_SEQ = ?"), {cupom, d});
    }
    int lidoEm(int nroloja, int cupom, const QDate& d)
    {
        return amb.contar(amb.mov(), QStringLiteral("SELECT lvretaguarda FROM cupom WHERE nroloja = ? AND nrocupom = ? AND dataproc = ?"),
                          {nroloja, QStringLiteral("%1").arg(cupom, 6, 10, QLatin1Char('0')), d});
    }

    // Audit lines of reprocessing (TAB_LOG_ONLINE kind 4), in order.
    QStringList auditoria()
    {
        QSqlQuery q(amb.bo());
        q.exec(QStringLiteral("SELECT DES_USUARIO, DES_LOG FROM TAB_LOG_ONLINE WHERE NUM_TIPO_LOG = 4 ORDER BY COD_LOG"));
        QStringList l;
        while (q.next())
            l << q.value(0).toString() + QStringLiteral(": ") + q.value(1).toString();
        return l;
    }

    // A reprocessing request; answers its key.
    int pedido(int cupom, int tipo, int loja = 1, const char* concluido = "N")
    {
        amb.executar(amb.bo(), QStringLiteral("INSERT INTO TAB_FRENTE_REPROC (COD_LOJA, NUM_PDV, NUM_CUPOM, DTA_CUPOM, TIPO_REPROC, "
                                              "DTA_INCLUSAO, FLG_CONCLUIDO) VALUES (?, 1, ?, ?, ?, CURRENT_TIMESTAMP, ?)"),
                     {loja, cupom, hoje, tipo, QLatin1String(concluido)});
        return amb.contar(amb.bo(), QStringLiteral("SELECT MAX(COD_REPROC) FROM TAB_FRENTE_REPROC"));
    }
    // "N" or "S", the outcome, and whether the closing time is set.
    std::string estadoPedido(int cod)
    {
        QSqlQuery q(amb.bo());
        q.prepare(QStringLiteral("SELECT FLG_CONCLUIDO, DES_MOTIVO, DTA_CONCLUSAO FROM TAB_FRENTE_REPROC WHERE COD_REPROC = ?"));
        q.addBindValue(cod);
        if (!q.exec() || !q.next())
            return "?";
        return (q.value(0).toString().trimmed() + QStringLiteral(" | ") + q.value(1).toString()
                + (q.value(2).isNull() ? QString() : QStringLiteral(" | concluído")))
            .toStdString();
    }
};

}  // namespace dravo::teste
