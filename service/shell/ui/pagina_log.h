#pragma once
// The tab "Principal" with the log viewer ("Log´s"): the day, the kind of entry, the
// filter text of the chosen column (a column title picks it) and the grid. Every change
// of the filter asks the engine for the list (pesquisarLog); while online the filters are
// locked and the engine refreshes the list itself.

#include "service/log/visualizador_log.h"

#include <QDate>
#include <QList>
#include <QStringList>
#include <QWidget>

class QButtonGroup;
class QDateEdit;
class QLabel;
class QLineEdit;
class QStandardItemModel;
class QTableView;

namespace dravo {

class PaginaLog : public QWidget {
    Q_OBJECT
public:
    explicit PaginaLog(QWidget* parent = nullptr);

    // The grid's captions, in order.
    static QStringList colunas();
    FiltroLog filtroLog() const;
    void preencher(const QList<QStringList>& linhas);
    // The engine's list; online the first row is selected and shown.
    void mostrar(const QList<LinhaLog>& linhas, bool online);
    // The day given, every kind, the default column, no text (no command is sent).
    void reiniciarFiltros(const QDate& data);
    void habilitarFiltros(bool habilitar);

Q_SIGNALS:
    void pesquisarLog(const dravo::FiltroLog& filtro);

private:
    void definirColunaFiltro(int indice);
    void aoClicarTitulo(int indice);
    void enviarFiltro();

    QDateEdit* m_data = nullptr;
    QButtonGroup* m_tipo = nullptr;
    QLabel* m_lblFiltro = nullptr;
    QLineEdit* m_filtro = nullptr;
    QTableView* m_grade = nullptr;
    QStandardItemModel* m_modelo = nullptr;
    QString m_colunaFiltro = kCampoFiltroPadrao;  // field the filter text applies to
    bool m_ajustando = false;                     // controls set together: one command at the end
};

}  // namespace dravo
