/*
 * Draws 24 clock-hour columns by RowCount rows, one per location plus a last own-line row, from
 * the summaries given to ShowHours, and repaints whenever they or the figure change. GridRect is
 * the one source of geometry: CellRect, CellAt and KeyRect are derived from it, so painting, hover
 * hit-testing and the key line up. A cell's colour comes from HeatBadness or OutageBadness mapped
 * through HeatColour, and a cell with no figure gets the alternate base colour. Tooltips are
 * answered in event() through CellAt and CellText. HourView sets the figure from a combo box whose
 * item data holds each HeatFigure.
 */
#include "viewer/HourHeatMap.h"

#include <QComboBox>
#include <QHelpEvent>
#include <QLabel>
#include <QPainter>
#include <QToolTip>
#include <QVBoxLayout>

#include "viewer/WindowWords.h"

namespace vq::viewer {
namespace {

constexpr int HourCount = 24;
constexpr int LabelWidth = 120;
constexpr int AxisHeight = 18;
constexpr int MinCell = 12;
constexpr int KeyHeight = 22;
constexpr int KeyWidth = 180;

// Two digits, zero-padded: 7 gives "07".
QString HourName(int hour) {
  return QString("%1").arg(hour, 2, 10, QChar('0'));
}

}  // namespace

HourHeatMap::HourHeatMap(QWidget* parent) : QWidget(parent) {
  setMouseTracking(true);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void HourHeatMap::ShowHours(std::vector<trace::HourSummary> hours) {
  hours_ = std::move(hours);
  update();
}

void HourHeatMap::SetFigure(trace::HeatFigure figure) {
  figure_ = figure;
  update();
}

// Searches by the hour field, so hours_ may leave hours out or list them in any order; null means
// the hour has no rows.
const trace::HourSummary* HourHeatMap::Hour(int hour) const {
  for (const trace::HourSummary& h : hours_) {
    if (h.hour == hour) return &h;
  }
  return nullptr;
}

std::optional<QColor> HourHeatMap::CellColour(int location, int hour) const {
  const trace::HourSummary* h = Hour(hour);
  double badness = 0;
  if (!h) return std::nullopt;
  // The own-line row judges the whole hour's outage; a location row judges that location by the
  // chosen figure. Either returning false means no colour.
  if (location == OwnLineRow ? !trace::OutageBadness(*h, badness)
                             : !trace::HeatBadness(h->locations[location], figure_, badness)) {
    return std::nullopt;
  }
  const trace::Rgb rgb = trace::HeatColour(badness);
  return QColor(rgb.r, rgb.g, rgb.b);
}

QString HourHeatMap::CellText(int location, int hour) const {
  const trace::HourSummary* h = Hour(hour);
  // The end hour wraps, so hour 23 reads "23:00–00:00".
  const QString span = QString("%1:00–%2:00").arg(HourName(hour), HourName((hour + 1) % 24));
  if (!h) return QString("%1: no rows").arg(span);
  if (location == OwnLineRow) {
    return QString(
               "Your own line, %1\n%2 s of local outage (five or more locations dropping at "
               "once) in %3 s measured")
        .arg(span)
        .arg(h->localOutageS)
        .arg(h->seconds);
  }
  const trace::LocationSummary& l = h->locations[location];
  QString text = QString("%1, %2\n").arg(QString::fromStdString(l.label), span);
  // Only answered locations have figures to show.
  if (l.Answered()) {
    text += QString("estimated call quality %1 (R %2)\nown loss %3 %\np95 %4 ms, median %5 ms\n")
                .arg(FigureText(l.mos, 2), FigureText(l.rFactor, 1), FigureText(l.lossPct, 2))
                .arg(l.p95Ms)
                .arg(l.medianMs);
  } else {
    text += "no answer\n";
  }
  text += QString("%1 s measured, %2 s of local outage").arg(h->seconds).arg(h->localOutageS);
  return text;
}

// Leaves LabelWidth on the left for row labels, AxisHeight on top, and room for the key below.
// Width and height never drop under one pixel per hour and per row, so the divisions in CellAt
// never divide by zero.
QRect HourHeatMap::GridRect() const {
  return QRect(LabelWidth, AxisHeight, std::max(width() - LabelWidth - 4, HourCount),
               std::max(height() - AxisHeight - KeyHeight - 4, RowCount));
}

QRect HourHeatMap::CellRect(int location, int hour) const {
  const QRect grid = GridRect();
  // Edges come from integer proportions, so cells tile the grid with no gaps: with a 240 px grid,
  // hour 5 covers 50 to 59. The corner passed is x1 - 1 because QRect's two-point form includes
  // its corner.
  const int x0 = grid.left() + grid.width() * hour / HourCount;
  const int x1 = grid.left() + grid.width() * (hour + 1) / HourCount;
  const int y0 = grid.top() + grid.height() * location / RowCount;
  const int y1 = grid.top() + grid.height() * (location + 1) / RowCount;
  return QRect(QPoint(x0, y0), QPoint(x1 - 1, y1 - 1));
}

std::optional<std::pair<int, int>> HourHeatMap::CellAt(QPoint point) const {
  const QRect grid = GridRect();
  if (!grid.contains(point)) return std::nullopt;
  // The inverse of CellRect's proportions; min keeps the result within the last column and row.
  const int hour = std::min(HourCount - 1, (point.x() - grid.left()) * HourCount / grid.width());
  const int location = std::min(RowCount - 1, (point.y() - grid.top()) * RowCount / grid.height());
  return std::pair{location, hour};
}

QRect HourHeatMap::KeyRect() const {
  const QRect grid = GridRect();
  // The key sits 8 px under the grid and 40 px in, leaving room for the low-end figure on its
  // left. Its width is at most KeyWidth and at least HourCount.
  const int top = grid.bottom() + 8;
  return QRect(grid.left() + 40, top, std::min(KeyWidth, std::max(HourCount, grid.width() - 80)),
               KeyHeight - 10);
}

QSize HourHeatMap::sizeHint() const {
  return {LabelWidth + HourCount * 16, AxisHeight + RowCount * 22 + KeyHeight};
}

QSize HourHeatMap::minimumSizeHint() const {
  return {LabelWidth + HourCount * MinCell, AxisHeight + RowCount * MinCell + KeyHeight};
}

void HourHeatMap::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().base());
  painter.setPen(palette().text().color());
  const QRect grid = GridRect();
  // Every third hour is labelled, each label given three cells' width.
  for (int hour = 0; hour < HourCount; hour += 3) {
    const QRect cell = CellRect(0, hour);
    painter.drawText(QRect(cell.left(), 0, cell.width() * 3, AxisHeight),
                     Qt::AlignLeft | Qt::AlignVCenter, HourName(hour));
  }
  for (int k = 0; k < RowCount; ++k) {
    const QRect row = CellRect(k, 0);
    // Location labels are read from the first hour's summary; with no hours they are blank.
    const QString label = k == OwnLineRow ? QStringLiteral("Your own line")
                          : hours_.empty()
                              ? QString()
                              : QString::fromStdString(hours_.front().locations[k].label);
    painter.drawText(QRect(0, row.top(), LabelWidth - 6, row.height()),
                     Qt::AlignRight | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(label, Qt::ElideLeft, LabelWidth - 6));
    for (int hour = 0; hour < HourCount; ++hour) {
      const QRect cell = CellRect(k, hour);
      if (const std::optional<QColor> colour = CellColour(k, hour)) {
        painter.fillRect(cell, *colour);
      } else {
        painter.fillRect(cell, palette().alternateBase());
      }
    }
  }
  painter.setPen(palette().mid().color());
  painter.drawRect(grid.adjusted(0, 0, -1, -1));
  PaintKey(painter);
}

void HourHeatMap::PaintKey(QPainter& painter) const {
  const QRect key = KeyRect();
  for (int i = 0; i < key.width(); ++i) {
    // One pixel column per step from badness 0 at the left to 1 at the right: on a 180 px strip,
    // column 90 is 90/179. The width > 1 test avoids dividing by zero.
    const double badness = key.width() > 1 ? static_cast<double>(i) / (key.width() - 1) : 0;
    const trace::Rgb rgb = trace::HeatColour(badness);
    painter.fillRect(QRect(key.left() + i, key.top(), 1, key.height()),
                     QColor(rgb.r, rgb.g, rgb.b));
  }
  // p95 is shown in whole milliseconds and the other figures with two decimals. The ends carry the
  // figure at badness 0 and 1.
  const int decimals = figure_ == trace::HeatFigure::P95 ? 0 : 2;
  const auto at = [&](double badness) {
    return FigureText(trace::HeatFigureAt(figure_, badness), decimals);
  };
  painter.setPen(palette().text().color());
  painter.drawText(QRect(key.left() - 40, key.top() - 2, 38, key.height() + 4),
                   Qt::AlignRight | Qt::AlignVCenter, at(0));
  painter.drawText(
      QRect(key.right() + 4, key.top() - 2, width() - key.right() - 6, key.height() + 4),
      Qt::AlignLeft | Qt::AlignVCenter, at(1) + "   own line: 0–2 % of the hour down");
}

bool HourHeatMap::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    if (const auto cell = CellAt(help->pos())) {
      // Passing the cell's rectangle lets Qt hide the tip once the pointer leaves that cell.
      QToolTip::showText(help->globalPos(), CellText(cell->first, cell->second), this,
                         CellRect(cell->first, cell->second));
    } else {
      QToolTip::hideText();
    }
    // Tooltip events are always consumed here, whether or not a cell was hit.
    return true;
  }
  return QWidget::event(event);
}

HourView::HourView(QWidget* parent)
    : QWidget(parent), map_(new HourHeatMap), figure_(new QComboBox) {
  // Each item carries its HeatFigure as data, so the handler below does not depend on item order.
  // The first item matches the map's starting figure, Mos.
  figure_->addItem("Estimated call quality (MOS)", static_cast<int>(trace::HeatFigure::Mos));
  figure_->addItem("Own loss %", static_cast<int>(trace::HeatFigure::LossPct));
  figure_->addItem("p95 latency", static_cast<int>(trace::HeatFigure::P95));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(figure_);
  layout->addWidget(map_, 1);
  layout->addWidget(new QLabel("Light: good; dark: bad. All days of the view, by clock hour."));
  connect(figure_, &QComboBox::currentIndexChanged, this, [this](int index) {
    map_->SetFigure(static_cast<trace::HeatFigure>(figure_->itemData(index).toInt()));
  });
}

}  // namespace vq::viewer
