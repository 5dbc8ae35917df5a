-- Point-of-sale movement database (MariaDB/MySQL, InnoDB, utf8mb4), as the current
-- point of sale keeps it. The loader runs this file inside the database it created;
-- the file chooses no database.
--
-- Receipt key: store (nroloja), movement date (dataproc), terminal (pdv, three
-- characters, zero-padded: '007') and receipt number (nrocupom, up to six characters,
-- zero-padded: '001234'), plus a sequence where a receipt has several rows.
-- Money in currency units is DOUBLE; columns said to be in cents are integers (the
-- fiscal printer's grand totals are DOUBLE cents).
--
-- lvretaguarda (0 = not yet carried to the back office, 1 = carried) follows nroloja
-- on the eleven movement tables that carry it: cupom, fpagtoCupom, resumoecf, ecf,
-- aberturas, fechamentos, itemRetirada, receb_diversos, cupom_suprimentos, contravale,
-- nfce. Table names keep their capitals (fpagtoCupom, itemRetirada): they are
-- case-sensitive on Linux.

-- Receipts. tipooperacao: 1 sale, 6 payment exchange, 12 cancellation; cupcancel =
-- number of the receipt this one cancels (0 when none); FlagFimCupom 1 = finished;
-- FlagEstorno 1 = reversed; horafim (else HoraMinSeg) = receipt time.
CREATE TABLE cupom (
  nroloja          INT NOT NULL,
  lvretaguarda     TINYINT(1) NOT NULL DEFAULT 0,
  pdv              CHAR(3) NOT NULL,
  dataproc         DATE NOT NULL,
  nrocupom         VARCHAR(6) NOT NULL,
  codigocliente    BIGINT NOT NULL DEFAULT 0,
  lv               SMALLINT NOT NULL DEFAULT 0,
  total            DOUBLE NOT NULL DEFAULT 0,
  troco            DOUBLE NULL,
  tipooperacao     SMALLINT NOT NULL DEFAULT 1,
  cupcancel        INT NOT NULL DEFAULT 0,
  FlagFimCupom     TINYINT(1) NOT NULL DEFAULT 0,
  FlagEstorno      TINYINT(1) NOT NULL DEFAULT 0,
  CgcCliente       VARCHAR(18) NULL,
  codVendedor      INT NOT NULL DEFAULT 0,
  operador         VARCHAR(10) NULL,
  HoraMinSeg       TIME NULL,
  horafim          TIME NULL,
  horaminsegtotal  TIME NULL,
  PRIMARY KEY (nroloja, dataproc, pdv, nrocupom),
  KEY ix_cupom_leitura (lvretaguarda, nroloja, dataproc)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Items of a receipt; Estornado 0 = valid item. tributaca = point-of-sale tax code
-- (null: none); JuroCartao/JuroCheque = interest added to the item.
CREATE TABLE itens (
  nroloja        INT NOT NULL,
  pdv            CHAR(3) NOT NULL,
  dataproc       DATE NOT NULL,
  nrocupom       VARCHAR(6) NOT NULL,
  item           INT NOT NULL,
  codigo         VARCHAR(20) NULL,
  codinterno     BIGINT NULL,
  barras         VARCHAR(30) NULL,
  quantidade     DOUBLE NOT NULL DEFAULT 0,
  valor          DOUBLE NULL,
  valororiginal  DOUBLE NULL,
  valorunitario  DOUBLE NULL,
  valordesc      DOUBLE NULL,
  acrescimo      DOUBLE NULL,
  tributaca      VARCHAR(3) NULL,
  vendedor       INT NOT NULL DEFAULT 0,
  horaminseg     TIME NULL,
  JuroCartao     DOUBLE NULL,
  JuroCheque     DOUBLE NULL,
  Estornado      TINYINT(1) NOT NULL DEFAULT 0,
  PRIMARY KEY (nroloja, dataproc, pdv, nrocupom, item)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Payment lines of a receipt; codfpagto = payment method (meiospagto.codigo);
-- troco = change of the line, in cents.
CREATE TABLE fpagtoCupom (
  nroloja       INT NOT NULL,
  lvretaguarda  TINYINT(1) NOT NULL DEFAULT 0,
  pdv           CHAR(3) NOT NULL,
  dataproc      DATE NOT NULL,
  nrocupom      VARCHAR(6) NOT NULL,
  sequencia     INT NOT NULL,
  codfpagto     INT NOT NULL,
  Valor         DOUBLE NULL,
  troco         INT NOT NULL DEFAULT 0,
  PRIMARY KEY (nroloja, dataproc, pdv, nrocupom, sequencia)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Cheque data of a payment line.
CREATE TABLE cheques (
  nroloja     INT NOT NULL,
  pdv         CHAR(3) NOT NULL,
  dataproc    DATE NOT NULL,
  nrocupom    VARCHAR(6) NOT NULL,
  seqfpagto   INT NOT NULL,
  banco       INT NULL,
  agencia     VARCHAR(10) NULL,
  conta       VARCHAR(20) NULL,
  nrocheque   VARCHAR(10) NULL,
  cmc7        VARCHAR(40) NULL,
  CpfCgc      VARCHAR(14) NULL,
  datadep     DATE NULL,
  supervisor  VARCHAR(10) NULL,
  PRIMARY KEY (nroloja, dataproc, pdv, nrocupom, seqfpagto)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Card transaction of a payment line.
CREATE TABLE regtef (
  nroloja             INT NOT NULL,
  pdv                 CHAR(3) NOT NULL,
  DataProc            DATE NOT NULL,
  nrocupom            VARCHAR(6) NOT NULL,
  seqfpagtos          INT NOT NULL,
  codbandeira         VARCHAR(10) NULL,
  codrede             INT NULL,
  rede                VARCHAR(30) NULL,
  codestabelecimento  VARCHAR(20) NULL,
  nrocartao           VARCHAR(25) NULL,
  nsuhost             VARCHAR(20) NULL,
  nsutrans            VARCHAR(20) NULL,
  nsutransorig        VARCHAR(20) NULL,
  parcelas            INT NOT NULL DEFAULT 0,
  supervisor          VARCHAR(10) NULL,
  PRIMARY KEY (nroloja, DataProc, pdv, nrocupom, seqfpagtos)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Agreement (convênio) sale of a payment line.
CREATE TABLE convenio (
  nroloja         INT NOT NULL,
  pdv             CHAR(3) NOT NULL,
  dataproc        DATE NOT NULL,
  nrocupom        VARCHAR(6) NOT NULL,
  seqfpagtos      INT NOT NULL,
  codconvenio     INT NOT NULL DEFAULT 0,
  cpfcliente      VARCHAR(14) NULL,
  numparcelas     INT NOT NULL DEFAULT 0,
  valorparcela    DOUBLE NULL,
  dataVencimento  DATE NULL,
  PRIMARY KEY (nroloja, dataproc, pdv, nrocupom, seqfpagtos)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Store-credit due date of a receipt.
CREATE TABLE crediario (
  nroloja         INT NOT NULL,
  pdv             CHAR(3) NOT NULL,
  dataproc        DATE NOT NULL,
  nrocupom        VARCHAR(6) NOT NULL,
  dataVencimento  DATE NULL,
  PRIMARY KEY (nroloja, dataproc, pdv, nrocupom)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Payment exchange: the sale whose payment this receipt exchanged.
CREATE TABLE itemtroca (
  nroloja       INT NOT NULL,
  pdv           CHAR(3) NOT NULL,
  dataproc      DATE NOT NULL,
  nrocupom      VARCHAR(6) NOT NULL,
  item          INT NOT NULL DEFAULT 1,
  pdv_origem    CHAR(3) NOT NULL,
  cupom_origem  VARCHAR(6) NOT NULL,
  data_origem   DATE NOT NULL,
  PRIMARY KEY (nroloja, dataproc, pdv, nrocupom, item)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Electronic fiscal documents (NFC-e, SAT CF-e) of a receipt, one row per emission
-- (the latest by dthr_emit_nfe counts). Status 1 authorised, 3 voided number, 4 and 5
-- cancelled. vPIS/vCOFINS: text with "." as decimal separator. LV: the point of
-- sale's own mark.
CREATE TABLE nfce (
  id             BIGINT NOT NULL AUTO_INCREMENT,
  nroloja        INT NOT NULL,
  lvretaguarda   TINYINT(1) NOT NULL DEFAULT 0,
  PDV            CHAR(3) NOT NULL,
  DataProc       DATE NOT NULL,
  NroCupom       VARCHAR(6) NOT NULL,
  numero_nfe     INT NULL,
  chave_nfe      VARCHAR(44) NULL,
  protocolo_nfe  VARCHAR(20) NULL,
  vPIS           VARCHAR(15) NULL,
  vCOFINS        VARCHAR(15) NULL,
  Status         TINYINT NOT NULL DEFAULT 1,
  dthr_emit_nfe  DATETIME NULL,
  LV             TINYINT(1) NOT NULL DEFAULT 0,
  PRIMARY KEY (id),
  KEY ix_nfce_cupom (nroloja, DataProc, PDV, NroCupom),
  KEY ix_nfce_chave (chave_nfe)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Daily fiscal-printer reduction of a terminal (source of the summary map). Amounts in
-- cents.
CREATE TABLE ecf (
  nroloja       INT NOT NULL,
  lvretaguarda  TINYINT(1) NOT NULL DEFAULT 0,
  Pdv           CHAR(3) NOT NULL,
  dataproc      DATE NOT NULL,
  Reducoes      INT NOT NULL DEFAULT 0,
  Oper_Inicial  INT NOT NULL DEFAULT 0,
  Oper_final    INT NOT NULL DEFAULT 0,
  GtInicial     DOUBLE NULL,
  GtFinal       DOUBLE NULL,
  CancelFinal   BIGINT NULL,
  DescFinal     BIGINT NULL,
  SubsTrib      BIGINT NULL,
  Isentas       BIGINT NULL,
  reinicios     INT NOT NULL DEFAULT 0,
  HoraMinSeg    TIME NULL,
  PRIMARY KEY (nroloja, dataproc, Pdv)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Daily totals per tax code of a printer (currency units).
CREATE TABLE tribecf (
  nroloja   INT NOT NULL,
  pdv       CHAR(3) NOT NULL,
  dataproc  DATE NOT NULL,
  codtrib   VARCHAR(3) NOT NULL,
  valor     DECIMAL(11,2) NULL,
  PRIMARY KEY (nroloja, dataproc, pdv, codtrib)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Printer summary.
CREATE TABLE resumoecf (
  nroloja       INT NOT NULL,
  lvretaguarda  TINYINT(1) NOT NULL DEFAULT 0,
  pdv           CHAR(3) NOT NULL,
  dataproc      DATE NOT NULL,
  PRIMARY KEY (nroloja, dataproc, pdv)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Cash-drawer openings, with the opening float.
CREATE TABLE aberturas (
  nroloja       INT NOT NULL,
  lvretaguarda  TINYINT(1) NOT NULL DEFAULT 0,
  Pdv           CHAR(3) NOT NULL,
  DataProc      DATE NOT NULL,
  NumAbertura   BIGINT NOT NULL,
  Operador      VARCHAR(10) NOT NULL,
  DinInicial    DOUBLE NULL,
  HoraMinSeg    TIME NULL,
  nrocupom      VARCHAR(6) NULL,
  PRIMARY KEY (nroloja, DataProc, Pdv, NumAbertura),
  KEY ix_aberturas_leitura (lvretaguarda, nroloja)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Cash-drawer closings.
CREATE TABLE fechamentos (
  nroloja       INT NOT NULL,
  lvretaguarda  TINYINT(1) NOT NULL DEFAULT 0,
  Pdv           CHAR(3) NOT NULL,
  DataProc      DATE NOT NULL,
  NumAbertura   BIGINT NOT NULL,
  Operador      VARCHAR(10) NOT NULL,
  HoraMinSeg    TIME NULL,
  nrocupom      VARCHAR(6) NULL,
  PRIMARY KEY (nroloja, DataProc, Pdv, NumAbertura),
  KEY ix_fechamentos_leitura (lvretaguarda, nroloja)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Cash withdrawals (header); nrocupom = the withdrawal's receipt number.
CREATE TABLE retiradas (
  nroloja      INT NOT NULL,
  Pdv          CHAR(3) NOT NULL,
  dataproc     DATE NOT NULL,
  NroRetirada  INT NOT NULL,
  Operador     VARCHAR(10) NULL,
  HoraMinSeg   TIME NULL,
  nrocupom     VARCHAR(6) NULL,
  PRIMARY KEY (nroloja, dataproc, Pdv, NroRetirada)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Lines of a withdrawal, one per payment method.
CREATE TABLE itemRetirada (
  nroloja       INT NOT NULL,
  lvretaguarda  TINYINT(1) NOT NULL DEFAULT 0,
  Pdv           CHAR(3) NOT NULL,
  DataProc      DATE NOT NULL,
  NroRetirada   INT NOT NULL,
  CodFpagto     INT NOT NULL,
  Valor         DOUBLE NULL,
  PRIMARY KEY (nroloja, DataProc, Pdv, NroRetirada, CodFpagto),
  KEY ix_itemretirada_leitura (lvretaguarda, nroloja)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Cash reinforcements (suprimentos) of a reinforcement receipt.
CREATE TABLE cupom_suprimentos (
  nroloja       INT NOT NULL,
  lvretaguarda  TINYINT(1) NOT NULL DEFAULT 0,
  pdv           CHAR(3) NOT NULL,
  DataProc      DATE NOT NULL,
  nrocupom      VARCHAR(6) NOT NULL,
  item          INT NOT NULL,
  operador      VARCHAR(10) NULL,
  valor         DOUBLE NULL,
  PRIMARY KEY (nroloja, DataProc, pdv, nrocupom, item),
  KEY ix_cupom_suprimentos_leitura (lvretaguarda, nroloja)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Vouchers issued instead of change.
CREATE TABLE contravale (
  nroloja       INT NOT NULL,
  lvretaguarda  TINYINT(1) NOT NULL DEFAULT 0,
  pdv           CHAR(3) NOT NULL,
  dataproc      DATE NOT NULL,
  nrocupom      VARCHAR(6) NOT NULL,
  operador      VARCHAR(10) NULL,
  horaminseg    TIME NULL,
  valor         DOUBLE NULL,
  PRIMARY KEY (nroloja, dataproc, pdv, nrocupom),
  KEY ix_contravale_leitura (lvretaguarda, nroloja)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Account receipts (payments of customer titles at the till). barras = document
-- number of the title; codreceb 4 = title payment; confirmada 1 = confirmed.
CREATE TABLE receb_diversos (
  nroloja       INT NOT NULL,
  lvretaguarda  TINYINT(1) NOT NULL DEFAULT 0,
  Pdv           CHAR(3) NOT NULL,
  dataproc      DATE NOT NULL,
  NroCupom      VARCHAR(6) NOT NULL,
  Item          INT NOT NULL,
  codcliente    BIGINT NOT NULL DEFAULT 0,
  barras        VARCHAR(44) NULL,
  Valor         DOUBLE NULL,
  valor_doc     DOUBLE NULL,
  desconto      DOUBLE NULL,
  dtvencimento  DATE NULL,
  codreceb      INT NOT NULL DEFAULT 0,
  confirmada    TINYINT(1) NOT NULL DEFAULT 0,
  PRIMARY KEY (nroloja, dataproc, Pdv, NroCupom, Item),
  KEY ix_receb_diversos_leitura (lvretaguarda, nroloja)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Customer titles known at the point of sale. status: 'R' settled in full, 'P' paid in
-- part.
CREATE TABLE titulos (
  codcliente     BIGINT NOT NULL,
  nrodocumento   VARCHAR(44) NOT NULL,
  dtemissao      DATE NULL,
  valor          DOUBLE NULL,
  juros          DOUBLE NULL,
  valorrecebido  DOUBLE NULL,
  status         CHAR(1) NULL,
  PRIMARY KEY (codcliente, nrodocumento)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Orders taken on hand-held devices; codigo_comanda = the back office's order key.
CREATE TABLE pocket_pedidos (
  nroloja         INT NOT NULL,
  pdv             CHAR(3) NOT NULL,
  nrocupom        VARCHAR(6) NOT NULL,
  datavenda       DATE NOT NULL,
  codigo_comanda  INT NOT NULL DEFAULT 0,
  PRIMARY KEY (nroloja, datavenda, pdv, nrocupom)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;
