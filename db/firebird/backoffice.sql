-- Back-office ERP database (Firebird 3, dialect 3, UTF8): the tables, the view and the
-- work table that the integration service and the sales viewer read and write.
--
-- Loaded into a new, empty database by the test loader (db/loader) and by dravo-db; it
-- also runs in isql-fb (connect with -ch UTF8 first). The routines and insert checks of
-- the back office live in standins.sql, loaded after this file.
--
-- Conventions: dates DATE, date-times TIMESTAMP, times TIME, money NUMERIC(15,2)
-- (NUMERIC(15,4) where four decimals are kept), flags CHAR(1) 'S'/'N'. Key and
-- constraint names that appear in refusal texts are spelled as the service looks for
-- them: PK_TAB_SEQ_CUPOM, PK_TAB_CUPOM_FINALIZADORA, PK_FLUXO, UK_CAIXA_MOV_TEMP.

-- ---------------------------------------------------------------------------------
-- Reference data
-- ---------------------------------------------------------------------------------

-- Stores. NUM_CGC: CNPJ, digits only. DTA_ABRE_DIA, DTA_FECH_EST, DTA_FECH_FIN and
-- DTA_FECH_FIS hold scrambled text (stored-value cipher, variant 2): the last day
-- opening ("dd/MM/yyyy hh:mm:ss") and the stock, financial and fiscal closing dates
-- ("dd/MM/yyyy"). TIPO_LOJA 1 = physical store, 3 = e-commerce store.
CREATE TABLE TAB_LOJA (
  COD_LOJA        INTEGER NOT NULL,
  DES_LOJA        VARCHAR(60),
  DES_FANTASIA    VARCHAR(60),
  NUM_CGC         VARCHAR(20),
  COD_CIDADE      INTEGER,
  DES_SIGLA       CHAR(2),
  MOD_ONLINE      CHAR(1) DEFAULT 'N',
  NUM_PDV         INTEGER,
  TIPO_LOJA       SMALLINT DEFAULT 1,
  NUM_VER_BD_R    VARCHAR(20),
  FLG_DESATIVADA  CHAR(1) DEFAULT 'N',
  DTA_ABRE_DIA    VARCHAR(60),
  DTA_FECH_EST    VARCHAR(60),
  DTA_FECH_FIN    VARCHAR(60),
  DTA_FECH_FIS    VARCHAR(60),
  CONSTRAINT PK_TAB_LOJA PRIMARY KEY (COD_LOJA)
);
CREATE INDEX IX_TAB_LOJA_CGC ON TAB_LOJA (NUM_CGC);

-- Per-store parameters. TRUNCA_VAL_DEB_ICMS 'S': the ICMS debit of an item is
-- truncated (not rounded) to cents. TIPO_INTEGRA_FRENTE not null: the store is
-- integrated with a point of sale.
CREATE TABLE TAB_PARAMETRO_LOJA (
  COD_LOJA             INTEGER NOT NULL,
  NUM_DIA_VM           INTEGER,
  TIPO_REDE_ONLINE     SMALLINT,
  TRUNCA_VAL_DEB_ICMS  CHAR(1) DEFAULT 'N',
  TIPO_INTEGRA_FRENTE  SMALLINT,
  CONSTRAINT PK_TAB_PARAMETRO_LOJA PRIMARY KEY (COD_LOJA)
);

-- Company rules (one row): COD_PARCEIRO = the cash (a vista) customer.
CREATE TABLE TAB_PARAMETRO_EMPRESA (
  COD_PARCEIRO  INTEGER
);

-- SAT fiscal devices.
CREATE TABLE TAB_SAT (
  COD_SAT        INTEGER NOT NULL,
  NUM_SERIE_SAT  VARCHAR(20),
  CONSTRAINT PK_TAB_SAT PRIMARY KEY (COD_SAT)
);

-- Terminals per store. COD_PDVINT = point-of-sale terminal number; FLG_NFCE 'S' =
-- issues NFC-e; COD_SAT null = no SAT; TIPO_PDV 0 = sales terminal; TIPO_DECIMAL not 0 =
-- the terminal truncates tax, 0 = it rounds.
CREATE TABLE TAB_PDV (
  COD_LOJA         INTEGER NOT NULL,
  COD_PDVINT       INTEGER NOT NULL,
  COD_SAT          INTEGER,
  FLG_NFCE         CHAR(1) DEFAULT 'N',
  FLG_CAIXA_RECEB  CHAR(1) DEFAULT 'N',
  FLG_EMUSO        CHAR(1) DEFAULT 'S',
  TIPO_PDV         SMALLINT DEFAULT 0,
  TIPO_DECIMAL     SMALLINT DEFAULT 0,
  CONSTRAINT PK_TAB_PDV PRIMARY KEY (COD_LOJA, COD_PDVINT)
);

-- Payment entities. NUM_TIPO: 0 cash, 1 card, 2 cheque, 3 agreement, 4/5/9 store
-- credit kinds, 7 voucher.
CREATE TABLE TAB_ENTIDADE (
  COD_ENTIDADE       INTEGER NOT NULL,
  DES_ENTIDADE       VARCHAR(60),
  NUM_TIPO           SMALLINT DEFAULT 0,
  FLG_PGTO_BCO       CHAR(1) DEFAULT 'N',
  FLG_FINANC_LIQ     CHAR(1) DEFAULT 'N',
  FLG_CALC_VENCTO    CHAR(1) DEFAULT 'N',
  FLG_QUIT_AUT       CHAR(1) DEFAULT 'N',
  COD_CATEGORIA      INTEGER,
  COD_SUBCATEGORIA   INTEGER,
  VAL_DESCONTO       NUMERIC(15,2),
  DES_BANDEIRA       VARCHAR(30),
  QTD_DIAS_CARENCIA  INTEGER DEFAULT 0,
  CONSTRAINT PK_TAB_ENTIDADE PRIMARY KEY (COD_ENTIDADE)
);

-- Entity per store. DES_TECLA = the point of sale's payment key (two digits).
-- FLG_CARTAO_PARC_ADM 'S': the card administrator pays an instalment sale at once.
CREATE TABLE TAB_ENTIDADE_LOJA (
  COD_ENTIDADE         INTEGER NOT NULL,
  COD_LOJA             INTEGER NOT NULL,
  DES_TECLA            VARCHAR(2),
  COD_CONDICAO         INTEGER,
  NUM_CONDICAO         INTEGER,
  FLG_SINTETICO        CHAR(1) DEFAULT 'N',
  COD_BANCO            INTEGER,
  DES_CC               VARCHAR(20),
  PER_TAXA             NUMERIC(15,4) DEFAULT 0,
  COD_FORNECEDOR       INTEGER,
  NUM_DIA_BASE         INTEGER DEFAULT 0,
  FLG_CARTAO_PARC_ADM  CHAR(1) DEFAULT 'N',
  CONSTRAINT PK_TAB_ENTIDADE_LOJA PRIMARY KEY (COD_ENTIDADE, COD_LOJA)
);
CREATE INDEX IX_TAB_ENTIDADE_LOJA_TECLA ON TAB_ENTIDADE_LOJA (COD_LOJA, DES_TECLA);

-- Card number prefixes of an entity.
CREATE TABLE TAB_ENTIDADE_BIN (
  COD_ENTIDADE  INTEGER NOT NULL,
  COD_BIN       INTEGER NOT NULL,
  CONSTRAINT PK_TAB_ENTIDADE_BIN PRIMARY KEY (COD_ENTIDADE, COD_BIN)
);

-- Suppliers; DES_REDE_TEF = card network of an entity's supplier.
CREATE TABLE TAB_FORNECEDOR (
  COD_FORNECEDOR  INTEGER NOT NULL,
  DES_REDE_TEF    VARCHAR(30),
  CONSTRAINT PK_TAB_FORNECEDOR PRIMARY KEY (COD_FORNECEDOR)
);

-- Payment terms (kinds of the due-date rules).
CREATE TABLE TAB_CONDICAO (
  COD_CONDICAO   INTEGER NOT NULL,
  DES_DEFINICAO  VARCHAR(60),
  CONSTRAINT PK_TAB_CONDICAO PRIMARY KEY (COD_CONDICAO)
);

-- Customers.
CREATE TABLE TAB_CLIENTE (
  COD_CLIENTE         INTEGER NOT NULL,
  DES_CLIENTE         VARCHAR(60),
  NUM_CGC             VARCHAR(20),
  COD_CIDADE          INTEGER,
  DES_SIGLA           CHAR(2),
  COD_CONDICAO        INTEGER,
  NUM_CONDICAO        INTEGER,
  COD_CONVENIO        INTEGER DEFAULT 0,
  COD_STATUS_PDV      INTEGER,
  VAL_LIMITE_CREDITO  NUMERIC(15,2),
  NUM_DIA_FECHA       INTEGER,
  FLG_EMPRESA         CHAR(1) DEFAULT 'N',
  FLG_ENVIA_CODIGO    CHAR(1) DEFAULT 'N',
  FLG_EST_CIVIL       SMALLINT,
  FLG_PROFISSAO       SMALLINT,
  FLG_RESIDENCIA      SMALLINT,
  FLG_SEXO            SMALLINT,
  CONSTRAINT PK_TAB_CLIENTE PRIMARY KEY (COD_CLIENTE)
);
CREATE INDEX IX_TAB_CLIENTE_CGC ON TAB_CLIENTE (NUM_CGC);

-- Payment terms a customer has of his own on an entity (read through
-- VW_CONDICAO_CLIENTE).
CREATE TABLE TAB_CLIENTE_CONDICAO (
  COD_CLIENTE   INTEGER NOT NULL,
  COD_ENTIDADE  INTEGER NOT NULL,
  COD_CONDICAO  INTEGER,
  NUM_CONDICAO  INTEGER,
  CONSTRAINT PK_TAB_CLIENTE_CONDICAO PRIMARY KEY (COD_CLIENTE, COD_ENTIDADE)
);

CREATE VIEW VW_CONDICAO_CLIENTE (COD_CLIENTE, COD_ENTIDADE, NUM_CONDICAO, COD_CONDICAO) AS
  SELECT COD_CLIENTE, COD_ENTIDADE, NUM_CONDICAO, COD_CONDICAO
    FROM TAB_CLIENTE_CONDICAO;

-- Customer per store.
CREATE TABLE TAB_LOJA_CLIENTE (
  COD_CLIENTE  INTEGER NOT NULL,
  COD_LOJA     INTEGER NOT NULL,
  CONSTRAINT PK_TAB_LOJA_CLIENTE PRIMARY KEY (COD_CLIENTE, COD_LOJA)
);

-- Next-code counters, one row per counter name (CAMPO) and store:
-- 'CLI_CPREF_LNEGRA' (customer codes), 'COD_BORDERO' (settlement batches).
CREATE TABLE TAB_PROXIMO_CODIGO (
  CAMPO          VARCHAR(31) NOT NULL,
  COD_LOJA       INTEGER NOT NULL,
  PROXIMO_VALOR  INTEGER DEFAULT 1,
  CONSTRAINT PK_TAB_PROXIMO_CODIGO PRIMARY KEY (CAMPO, COD_LOJA)
);

-- Back-office tax codes. COD_TRIBUTACAO_PDV = the code the point-of-sale binding
-- (converteTributacao.codTrib) refers to. TIPO_TRIBUTACAO: 0 and 2 taxed, 1 exempt,
-- 3 substitution, 6 and 8 not taxed, others other ICMS. COD_BC_MR = rate slot (0 to 8)
-- of the fiscal summary map.
CREATE TABLE TAB_TRIBUTACAO (
  COD_TRIBUTACAO            INTEGER NOT NULL,
  COD_TRIBUTACAO_PDV        VARCHAR(5),
  DES_TRIBUTACAO            VARCHAR(60),
  TIPO_TRIBUTACAO           SMALLINT DEFAULT 0,
  COD_SIT_TRIBUTARIA        VARCHAR(3),
  VAL_ICMS                  NUMERIC(15,2) DEFAULT 0,
  VAL_REDUCAO_BASE_CALCULO  NUMERIC(15,2) DEFAULT 0,
  COD_BC_MR                 SMALLINT,
  FLG_TRIB_FORN_SIMPLES     CHAR(1) DEFAULT 'N',
  CONSTRAINT PK_TAB_TRIBUTACAO PRIMARY KEY (COD_TRIBUTACAO)
);
CREATE INDEX IX_TAB_TRIBUTACAO_PDV ON TAB_TRIBUTACAO (COD_TRIBUTACAO_PDV);

-- Cash-movement types. STATUS_TIPO 'S' = money in, 'N' = money out.
CREATE TABLE TAB_TIPO_MOV (
  COD_TIPO     INTEGER NOT NULL,
  STATUS_TIPO  CHAR(1) DEFAULT 'S',
  CONSTRAINT PK_TAB_TIPO_MOV PRIMARY KEY (COD_TIPO)
);

-- Banks.
CREATE TABLE TAB_BANCO (
  COD_BANCO  INTEGER NOT NULL,
  CONSTRAINT PK_TAB_BANCO PRIMARY KEY (COD_BANCO)
);

-- Holidays, repeating every year.
CREATE TABLE TAB_FERIADO (
  NUM_DIA      SMALLINT NOT NULL,
  NUM_MES      SMALLINT NOT NULL,
  DES_FERIADO  VARCHAR(60),
  CONSTRAINT PK_TAB_FERIADO PRIMARY KEY (NUM_MES, NUM_DIA)
);

-- Closings by type (TIPO_FECHA 2 = financial month closing).
CREATE TABLE TAB_FECHAMENTO (
  COD_LOJA        INTEGER NOT NULL,
  DTA_FECHAMENTO  DATE NOT NULL,
  TIPO_FECHA      SMALLINT NOT NULL,
  CONSTRAINT PK_TAB_FECHAMENTO PRIMARY KEY (COD_LOJA, TIPO_FECHA, DTA_FECHAMENTO)
);

-- Stock counts.
CREATE TABLE TAB_INVENTARIO (
  COD_LOJA        INTEGER NOT NULL,
  DTA_INVENTARIO  DATE NOT NULL,
  CONSTRAINT PK_TAB_INVENTARIO PRIMARY KEY (COD_LOJA, DTA_INVENTARIO)
);

-- Fiscal summary map numbering: NUM_MR = the last map number of the store.
CREATE TABLE TAB_CONTROLE_FISCAL (
  COD_LOJA  INTEGER NOT NULL,
  NUM_MR    INTEGER DEFAULT 0 NOT NULL,
  CONSTRAINT PK_TAB_CONTROLE_FISCAL PRIMARY KEY (COD_LOJA)
);

-- ---------------------------------------------------------------------------------
-- Movement written or consulted by the service
-- ---------------------------------------------------------------------------------

-- One row per receipt carried over and document number. Before point-of-sale version
-- 5000, or without an access key, the document columns are not written: NUM_CFE then
-- keeps its default 0, so that a receipt whose document number changes later can get
-- a further row with the new number under the same key.
CREATE TABLE TAB_SEQ_CUPOM (
  COD_LOJA           INTEGER NOT NULL,
  DTA_SEQ            DATE NOT NULL,
  NUM_PDV            INTEGER NOT NULL,
  NUM_SEQ            INTEGER NOT NULL,
  NUM_CFE            INTEGER DEFAULT 0 NOT NULL,
  NUM_CHAVE_CFE      VARCHAR(44),
  NUM_SERIE_SAT      VARCHAR(20),
  VAL_PIS_SAT        NUMERIC(15,2),
  VAL_COFINS_SAT     NUMERIC(15,2),
  FLG_CANCELADO      CHAR(1) DEFAULT 'N',
  NUM_VERSAO_ONLINE  VARCHAR(20),
  CONSTRAINT PK_TAB_SEQ_CUPOM PRIMARY KEY (COD_LOJA, DTA_SEQ, NUM_PDV, NUM_SEQ, NUM_CFE)
);

-- Cancelled documents and voided numbers. TIPO_CUPOM 1 = voided number, 0 =
-- cancellation.
CREATE TABLE TAB_CUPOM_CANCELADO (
  COD_LOJA       INTEGER NOT NULL,
  DTA_SEQ        DATE NOT NULL,
  NUM_PDV        INTEGER NOT NULL,
  NUM_SEQ        INTEGER NOT NULL,
  NUM_CFE        INTEGER,
  NUM_CHAVE_CFE  VARCHAR(44),
  TIPO_CUPOM     SMALLINT DEFAULT 0,
  FLG_ESTORNO    CHAR(1) DEFAULT 'S'
);
CREATE INDEX IX_TAB_CUPOM_CANCELADO ON TAB_CUPOM_CANCELADO (COD_LOJA, DTA_SEQ, NUM_PDV, NUM_SEQ);

-- Items of sales (stock movement). VAL_TOTAL_PRODUTO_FISC (fiscal total) and
-- VAL_DEB_ICMS_FISC (ICMS debit) are filled by the back office when an item is
-- inserted without them; FLG_CUPOM_CANCELADO turns 'S' when the receipt's stock is
-- reversed.
CREATE TABLE TAB_PRODUTO_PDV (
  NUM_IDENT               INTEGER,
  COD_EAN                 VARCHAR(30),
  COD_LOJA                INTEGER NOT NULL,
  NUM_PDV                 INTEGER NOT NULL,
  TIPO_IND_3_11           SMALLINT DEFAULT 0,
  QTD_TOTAL_PRODUTO       NUMERIC(15,3),
  VAL_TOTAL_PRODUTO       NUMERIC(15,2),
  VAL_PRECO_VENDA         NUMERIC(15,2),
  VAL_VENDA_PDV           NUMERIC(15,4),
  DTA_SAIDA               DATE NOT NULL,
  DES_HORA                VARCHAR(4),
  VAL_ICMS                NUMERIC(15,2),
  VAL_BC_ICMS             NUMERIC(15,2),
  VAL_DEB_ICMS_FISC       NUMERIC(15,2),
  DES_SITUACAO_TRIB       VARCHAR(2),
  NUM_CUPOM_FISCAL        INTEGER NOT NULL,
  COD_VENDEDOR            INTEGER,
  VAL_DESCONTO            NUMERIC(15,2),
  VAL_ACRESCIMO           NUMERIC(15,2),
  TIPO_SINC               SMALLINT,
  TIM_HORA                TIME,
  DTA_MENSAL              CHAR(6),
  NUM_PEDIDO              INTEGER DEFAULT 0,
  COD_TRIBUTACAO          INTEGER,
  NUM_SEQ_ITEM            INTEGER,
  COD_CLASSIF_VENDA       INTEGER DEFAULT 0,
  FLG_CUPOM_CANCELADO     CHAR(1) DEFAULT 'N',
  VAL_TOTAL_PRODUTO_FISC  NUMERIC(15,2)
);
CREATE INDEX IX_TAB_PRODUTO_PDV_CUPOM ON TAB_PRODUTO_PDV (COD_LOJA, DTA_SAIDA, NUM_PDV, NUM_CUPOM_FISCAL);

-- Payment lines of receipts, one row per line or instalment.
CREATE TABLE TAB_CUPOM_FINALIZADORA (
  COD_LOJA               INTEGER NOT NULL,
  DTA_VENDA              DATE NOT NULL,
  NUM_CUPOM_FISCAL       INTEGER NOT NULL,
  NUM_PDV                INTEGER NOT NULL,
  COD_OPERADOR           INTEGER,
  COD_CLIENTE            BIGINT,
  NUM_CPF_CNPJ           VARCHAR(20),
  VAL_RECEBIDO           NUMERIC(15,2),
  VAL_TROCO              NUMERIC(15,2),
  COD_TIPO               INTEGER,
  HORA_MOV               TIME,
  NUM_SEQ_FIN            INTEGER NOT NULL,
  COD_FINALIZADORA       INTEGER,
  VAL_LIQUIDO            NUMERIC(15,2),
  DTA_VENCIMENTO_CHEQUE  DATE,
  NUM_DOCTO              VARCHAR(20),
  COD_BANCO              INTEGER,
  COD_BARRA              VARCHAR(60),
  NUM_PARCELA            INTEGER DEFAULT 1,
  QTD_PARCELA            INTEGER DEFAULT 1,
  COD_SUPERVISOR         INTEGER,
  NUM_NSU_SITEF          VARCHAR(20),
  NUM_BIN_TEF            INTEGER,
  COD_VENDEDOR           INTEGER,
  NUM_CPF_NFX            VARCHAR(20),
  NUM_TIPO_TROCO         SMALLINT DEFAULT 0,
  CONSTRAINT PK_TAB_CUPOM_FINALIZADORA PRIMARY KEY (COD_LOJA, DTA_VENDA, NUM_PDV, NUM_CUPOM_FISCAL, NUM_SEQ_FIN)
);

-- Finance lines per receipt: written by the back office for every receivable of a
-- receipt line (FLG_FINANCEIRO 'S').
CREATE TABLE TAB_CUPOM_PDV (
  COD_LOJA          INTEGER NOT NULL,
  DTA_VENDA         DATE NOT NULL,
  NUM_PDV           INTEGER NOT NULL,
  NUM_CUPOM_FISCAL  INTEGER NOT NULL,
  NUM_SEQ_FIN       INTEGER NOT NULL,
  FLG_FINANCEIRO    CHAR(1) DEFAULT 'S',
  CONSTRAINT PK_TAB_CUPOM_PDV PRIMARY KEY (COD_LOJA, DTA_VENDA, NUM_PDV, NUM_CUPOM_FISCAL, NUM_SEQ_FIN)
);

-- Receivables and payables (titles). NUM_REGISTRO is numbered by the database.
-- PK_FLUXO (below) keeps one receivable per receipt line and instalment.
-- The defaults of FLG_QUITADO, NUM_BORDERO, FLG_CONFERIDO_TES, NUM_NF and
-- FLG_ELETRONICO describe a title no one has touched yet; a receipt's cancellation
-- removes only such titles.
CREATE TABLE TAB_FLUXO (
  NUM_REGISTRO             INTEGER GENERATED BY DEFAULT AS IDENTITY,
  COD_LOJA                 INTEGER NOT NULL,
  TIPO_CONTA               SMALLINT,
  TIPO_PARCEIRO            SMALLINT,
  COD_PARCEIRO             INTEGER,
  DES_PARCEIRO             VARCHAR(60),
  NUM_CGC_CPF              VARCHAR(20),
  NUM_CGC_CPF_TITULAR      VARCHAR(20),
  DES_TITULAR              VARCHAR(60),
  COD_ENTIDADE             INTEGER,
  COD_ENTIDADE_PDV         INTEGER,
  DTA_EMISSAO              DATE,
  DTA_ENTRADA              DATE,
  DTA_VENCIMENTO           DATE,
  DTA_PGTO                 DATE,
  DTA_QUITADA              DATE,
  DTA_ACEITE               DATE,
  NUM_PEDIDO               INTEGER DEFAULT 0,
  NUM_DOCTO                VARCHAR(50),
  NUM_NF                   INTEGER DEFAULT 0,
  NUM_SERIE_NF             VARCHAR(5),
  VAL_TOTAL_NF             NUMERIC(15,2),
  COD_BANCO                INTEGER,
  COD_BANCO_PGTO           INTEGER,
  DES_CC                   VARCHAR(20),
  COD_BARRA                VARCHAR(60),
  FLG_ACEITE               CHAR(1),
  TIPO_ACEITE              SMALLINT,
  COD_CONVENIO             INTEGER,
  NUM_PDV                  INTEGER,
  NUM_CUPOM_FISCAL         INTEGER,
  NUM_CONDICAO             INTEGER,
  COD_CONDICAO             INTEGER,
  COD_CATEGORIA            INTEGER,
  COD_SUBCATEGORIA         INTEGER,
  VAL_PARCELA              NUMERIC(15,2),
  VAL_JUROS                NUMERIC(15,2),
  VAL_TAXA_ADM             NUMERIC(15,4),
  VAL_TESOURARIA           NUMERIC(15,2),
  NUM_PARCELA              INTEGER,
  QTD_PARCELA              INTEGER,
  NUM_SEQ_FIN              INTEGER,
  NUM_FORMA_PGTO_PDV       CHAR(1),
  FLG_LEITURA_VDA          CHAR(1),
  FLG_IMPORT               CHAR(1),
  FLG_PEDIDO               CHAR(1) DEFAULT 'N',
  FLG_QUITADO              CHAR(1) DEFAULT 'N',
  DES_USUARIO_QUIT         VARCHAR(30),
  NUM_BORDERO              INTEGER DEFAULT 0,
  COD_SUPERVISOR           INTEGER,
  COD_OPERADOR             INTEGER,
  HRA_MOV                  TIME,
  COD_BANDEIRA_TEF         INTEGER,
  NUM_BIN_TEF              INTEGER,
  NUM_NSU_HOST_TEF         VARCHAR(20),
  NUM_NSU_SITEF            VARCHAR(20),
  COD_INSTITUICAO_TEF      VARCHAR(20),
  COD_ESTABELECIMENTO_TEF  VARCHAR(20),
  COD_TIPO                 INTEGER,
  COD_CHAVE                INTEGER,
  COD_CHAVE_CTB            INTEGER,
  DES_OBSERVACAO           VARCHAR(2000),
  FLG_CONFERIDO_TES        CHAR(1) DEFAULT 'N',
  FLG_ELETRONICO           CHAR(1) DEFAULT 'N',
  COD_MOTIVO               INTEGER,
  CONSTRAINT PK_TAB_FLUXO PRIMARY KEY (NUM_REGISTRO)
);
-- One receivable per store, entry date, terminal, receipt and finance sequence. Rows
-- without finance sequence (day rows of synthetic entities, remainder titles of
-- partial payments) are outside the key: a plain unique key would take their nulls as
-- equal.
CREATE UNIQUE INDEX PK_FLUXO ON TAB_FLUXO COMPUTED BY (
  CASE WHEN NUM_SEQ_FIN IS NULL THEN NULL
       ELSE COD_LOJA || '|' || DTA_ENTRADA || '|' || NUM_PDV || '|' || NUM_CUPOM_FISCAL || '|' || NUM_SEQ_FIN END);
CREATE INDEX IX_TAB_FLUXO_PARCEIRO ON TAB_FLUXO (COD_PARCEIRO, DTA_EMISSAO);
CREATE INDEX IX_TAB_FLUXO_CUPOM ON TAB_FLUXO (COD_LOJA, DTA_ENTRADA, NUM_PDV, NUM_CUPOM_FISCAL);
-- The day rows of synthetic entities are looked for by store and issue date after every
-- cycle: without this index each look-up reads every receivable of the store, and the
-- service slows down as the table grows (a store-month: from 49 to 28 receipts/s).
CREATE INDEX IX_TAB_FLUXO_EMISSAO ON TAB_FLUXO (COD_LOJA, DTA_EMISSAO);
-- The day row of a synthetic entity is counted and rewritten at every payment line booked
-- to it: without an index on its whole key each of those reads every receivable of the
-- day (of the store, or of the day's customer, who is most of them), and a day's payment
-- lines get slower as the day goes on (5.5 ms each at 3,000 receipts a day).
CREATE INDEX IX_TAB_FLUXO_DIA ON TAB_FLUXO (COD_ENTIDADE, COD_PARCEIRO, DTA_EMISSAO, COD_LOJA);

-- Receipt references of titles (a title that settles or groups receipts).
CREATE TABLE TAB_FLUXO_REFERENCIA (
  NUM_REGISTRO      INTEGER,
  COD_LOJA          INTEGER NOT NULL,
  DTA_ENTRADA       DATE NOT NULL,
  NUM_PDV           INTEGER NOT NULL,
  NUM_CUPOM_FISCAL  INTEGER NOT NULL,
  VAL_PARCELA       NUMERIC(15,2)
);
CREATE INDEX IX_TAB_FLUXO_REFERENCIA ON TAB_FLUXO_REFERENCIA (COD_LOJA, DTA_ENTRADA, NUM_PDV, NUM_CUPOM_FISCAL);

-- Treasury movements being built (COD_CAIXA = terminal). The treasury holds amounts
-- with four decimals. UK_CAIXA_MOV_TEMP keeps each movement once: a receipt's payment
-- rows (NUM_SEQ = finance sequence) and change row (NUM_SEQ 99), withdrawal lines
-- (NUM_SEQ 1, one per entity), openings and closings (type 23 / 24).
CREATE TABLE TAB_CAIXA_MOV_TEMP (
  COD_LOJA          INTEGER NOT NULL,
  COD_CAIXA         INTEGER NOT NULL,
  DTA_MOV           DATE NOT NULL,
  HRA_MOV           TIME,
  COD_OPERADOR      INTEGER,
  COD_ENTIDADE      INTEGER,
  COD_TIPO          INTEGER,
  VALOR_MOV         NUMERIC(15,4),
  STATUS_MOV        CHAR(1),
  STATUS_ONLINE     CHAR(1),
  NUM_CUPOM_FISCAL  INTEGER,
  NUM_SEQ           INTEGER,
  NUM_TIPO_TROCO    SMALLINT DEFAULT 0,
  CONSTRAINT UK_CAIXA_MOV_TEMP UNIQUE (COD_LOJA, COD_CAIXA, DTA_MOV, NUM_CUPOM_FISCAL, NUM_SEQ, COD_TIPO, COD_ENTIDADE)
);

-- Treasury conference state per terminal and day. TIPO_STATUS 0 = open; any other
-- value = conferred or closed (5 = closed by the back office: its summary map is kept
-- when a day is reprocessed). FLG_CONFERINDO 'S' while USU_CONFERINDO reviews it on
-- COMPUTER_NAME.
CREATE TABLE TAB_TESOURARIA_STATUS (
  COD_LOJA        INTEGER NOT NULL,
  NUM_PDV         INTEGER NOT NULL,
  DTA_MOV         DATE NOT NULL,
  TIPO_STATUS     SMALLINT DEFAULT 0,
  FLG_CONFERINDO  CHAR(1) DEFAULT 'N',
  USU_CONFERINDO  VARCHAR(30),
  COMPUTER_NAME   VARCHAR(60),
  CONSTRAINT PK_TAB_TESOURARIA_STATUS PRIMARY KEY (COD_LOJA, NUM_PDV, DTA_MOV)
);

-- Fiscal summary map, one per store, day and terminal. A map inserted with COD_MR 0
-- is numbered by the back office from TAB_CONTROLE_FISCAL. FLG_CONFERIDO 'S' once
-- staff verified it.
CREATE TABLE TAB_MR (
  COD_MR            INTEGER NOT NULL,
  COD_LOJA          INTEGER NOT NULL,
  NUM_PDV           INTEGER NOT NULL,
  DTA_LANCAMENTO    DATE NOT NULL,
  NUM_REDUCAO_Z     INTEGER,
  NUM_CRO           INTEGER,
  NUM_CUP_INICIAL   INTEGER,
  NUM_CUP_FINAL     INTEGER,
  VAL_GT_INICIAL    NUMERIC(18,2),
  VAL_GT_FINAL      NUMERIC(18,2),
  VAL_VENDA_BRUTA   NUMERIC(15,2),
  VAL_CANCELAMTO    NUMERIC(15,2),
  VAL_DESCONTOS     NUMERIC(15,2),
  VAL_SUBSTITUICAO  NUMERIC(15,2),
  VAL_ISENTO        NUMERIC(15,2),
  VAL_NAO_TRIBUT    NUMERIC(15,2),
  VAL_IMPOSTO       NUMERIC(15,2),
  VAL_BC_ICMS_0     NUMERIC(15,2),
  VAL_BC_ICMS_1     NUMERIC(15,2),
  VAL_BC_ICMS_2     NUMERIC(15,2),
  VAL_BC_ICMS_3     NUMERIC(15,2),
  VAL_BC_ICMS_4     NUMERIC(15,2),
  VAL_BC_ICMS_5     NUMERIC(15,2),
  VAL_BC_ICMS_6     NUMERIC(15,2),
  VAL_BC_ICMS_7     NUMERIC(15,2),
  VAL_BC_ICMS_8     NUMERIC(15,2),
  VAL_BC_ICMS_9     NUMERIC(15,2),
  FLG_CONFERIDO     CHAR(1) DEFAULT 'N',
  CONSTRAINT PK_TAB_MR PRIMARY KEY (COD_LOJA, COD_MR),
  CONSTRAINT UK_TAB_MR_PDV_DIA UNIQUE (COD_LOJA, DTA_LANCAMENTO, NUM_PDV)
);

-- E-commerce orders. NUM_PED_SEQ = the order key the point of sale links to
-- (pocket_pedidos.codigo_comanda). TIPO_RECEBIMENTO 2 once its receipt is carried over.
CREATE TABLE TAB_PEDIDO (
  NUM_PED_SEQ        INTEGER NOT NULL,
  COD_LOJA           INTEGER NOT NULL,
  NUM_PEDIDO         INTEGER,
  COD_LOTE           INTEGER,
  COD_PARCEIRO       INTEGER,
  TIPO_PARCEIRO      SMALLINT DEFAULT 0,
  TIPO_RECEBIMENTO   SMALLINT DEFAULT 0,
  COD_CLASSIF_VENDA  INTEGER,
  DTA_EFETIVACAO     TIMESTAMP,
  CONSTRAINT PK_TAB_PEDIDO PRIMARY KEY (NUM_PED_SEQ)
);

-- One row per store and sales day received.
CREATE TABLE TAB_LOG_VENDA (
  COD_LOJA        INTEGER NOT NULL,
  DTA_VENDA       DATE NOT NULL,
  DES_OBSERVACAO  VARCHAR(100),
  USUARIO         VARCHAR(30),
  DTA_ALTERACAO   TIMESTAMP DEFAULT CURRENT_TIMESTAMP,
  CONSTRAINT PK_TAB_LOG_VENDA PRIMARY KEY (COD_LOJA, DTA_VENDA)
);

-- Receipts scheduled for reprocessing. TIPO_REPROC 1 = receipt and its receivables,
-- other values = receipt only. FLG_CONCLUIDO 'N' pending, 'S' done.
CREATE TABLE TAB_FRENTE_REPROC (
  COD_REPROC     INTEGER GENERATED BY DEFAULT AS IDENTITY,
  COD_LOJA       INTEGER NOT NULL,
  NUM_PDV        INTEGER NOT NULL,
  NUM_CUPOM      INTEGER NOT NULL,
  DTA_CUPOM      DATE NOT NULL,
  TIPO_REPROC    SMALLINT DEFAULT 0,
  DES_MOTIVO     VARCHAR(200),
  DTA_INCLUSAO   TIMESTAMP,
  DTA_CONCLUSAO  TIMESTAMP,
  FLG_CONCLUIDO  CHAR(1) DEFAULT 'N',
  CONSTRAINT PK_TAB_FRENTE_REPROC PRIMARY KEY (COD_REPROC)
);
CREATE INDEX IX_TAB_FRENTE_REPROC_PEND ON TAB_FRENTE_REPROC (COD_LOJA, FLG_CONCLUIDO);

-- Work table of the sales comparison: filled by STP_REL_TES_VDA (one row per
-- terminal of a store and day), read by STP_RESUMO_VENDAS. Emptied by its callers.
CREATE TABLE TMP_STP_REL_CONF_CAIXA (
  COD_LOJA              INTEGER,
  DTA_MOV               DATE,
  NUM_PDV               INTEGER,
  VAL_TOTAL_MR          NUMERIC(15,2),
  VAL_TOTAL_ITENS       NUMERIC(15,2),
  VAL_TOTAL_FINANCEIRO  NUMERIC(15,2),
  DES_DIFERENCA         VARCHAR(200)
);

-- ---------------------------------------------------------------------------------
-- Service state
-- ---------------------------------------------------------------------------------

-- Which copy of the service serves a store and point-of-sale kind, from where, and its
-- last heartbeat.
CREATE TABLE TAB_INSTANCIA_ONLINE (
  COD_LOJA             INTEGER NOT NULL,
  NUM_TIPO_FRENTE      INTEGER NOT NULL,
  DES_MAQUINA          VARCHAR(255),
  HRA_ULT_VERIFICACAO  TIMESTAMP,
  DTA_CADASTRO         DATE,
  DES_PATH_APLICACAO   VARCHAR(500),
  NUM_IP               VARCHAR(40),
  DES_USUARIO_SO       VARCHAR(50),
  CONSTRAINT PK_TAB_INSTANCIA_ONLINE PRIMARY KEY (COD_LOJA, NUM_TIPO_FRENTE)
);

-- Occurrence log. NUM_TIPO: 1 warning, 2 error, 3/4 point-of-sale data warning/error.
CREATE TABLE TAB_OCORRENCIA_ONLINE (
  COD_OCORRENCIA    INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
  COD_LOJA          INTEGER,
  DTA_OCORRENCIA    TIMESTAMP,
  DTA_CUPOM         DATE,
  NUM_PDV           INTEGER,
  NUM_CUPOM_FISCAL  INTEGER,
  DES_TITULO        VARCHAR(200),
  DES_EXCECAO       VARCHAR(4000),
  DES_TEXTO         VARCHAR(4000),
  DES_SQL           VARCHAR(8000),
  NUM_TIPO          SMALLINT
);
CREATE INDEX IX_TAB_OCORRENCIA_ONLINE ON TAB_OCORRENCIA_ONLINE (COD_LOJA, DTA_OCORRENCIA);

-- Activity log. NUM_TIPO_LOG: 0 lifecycle, 2 daily reprocessing, 3 critics analysis,
-- 4 reprocessing, 5 maintenance.
CREATE TABLE TAB_LOG_ONLINE (
  COD_LOG             INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
  DTA_LOG             TIMESTAMP,
  COD_LOJA            INTEGER,
  DES_USUARIO         VARCHAR(100),
  DES_MAQUINA         VARCHAR(255),
  DES_PATH_APLICACAO  VARCHAR(500),
  NUM_IP              VARCHAR(40),
  DES_LOG             VARCHAR(4000),
  NUM_TIPO_LOG        SMALLINT,
  NUM_PDV             INTEGER,
  DTA_MR              DATE
);
CREATE INDEX IX_TAB_LOG_ONLINE ON TAB_LOG_ONLINE (COD_LOJA, DTA_LOG);

COMMIT;
