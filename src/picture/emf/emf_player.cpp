/*
 * Plays Enhanced Metafile records onto a QPainter. PlayEmf checks the header and builds a Player,
 * whose Play walks the records in file order and hands each to PlayRecord; RenderEmf sizes a white
 * image from the header and plays into it. The Player keeps a device-context state that records
 * change and SaveDc/RestoreDc stack: pen, brush, font, colours, mapping mode, world transform,
 * current position and clip. It also keeps a table of created objects that records select by
 * index, and a path bracket collected in target coordinates. Shapes are mapped by ToTarget and
 * painted through FillShape or StrokeShape, which cut geometry reaching far outside the target
 * before painting.
 */
#include "picture/emf/emf_player.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <tuple>
#include <unordered_map>
#include <variant>
#include <vector>

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QStringDecoder>

#include "picture/emf/emf_bytes.h"
#include "picture/emf/emf_dib.h"
#include "picture/emf/emf_records.h"
#include "platform/exception.h"

namespace {

using namespace emf;

// ReadHeader reads fields up to the millimetre size, which ends at byte 88.
constexpr uint64_t kHeaderMinSize = 88;
// Caps the SaveDc stack, so repeated saves cannot grow memory without bound. Saves beyond the cap
// are ignored.
constexpr size_t kMaxSavedStates = 4096;
constexpr double kMaxFontPixels = 16384;
constexpr double kDefaultFontPixels = 12;  // on the reference device, for a height of 0
constexpr double kMaxPenWidth = (1 << 15) - 1;  // logical units; Qt refuses wider pens

struct Header {
    int32_t bounds[4] = {};   // left, top, right, bottom in reference-device pixels, inclusive
    int32_t frame[4] = {};    // the same in 0.01 mm
    int32_t device[2] = {};   // reference device size in pixels
    int32_t millimetres[2] = {};
    uint32_t size = 0;
    uint32_t handles = 0;
};

std::optional<Header> ReadHeader(const Bytes& file)
{
    if (!file.Has(0, kHeaderMinSize) || file.U32(0) != kHeader || file.U32(40) != kEmfSignature)
        return std::nullopt;
    Header h;
    h.size = file.U32(4);
    // size is the header record's own length. It must cover the fixed part, be 4-aligned like
    // every record, and fit in the file.
    if (h.size < kHeaderMinSize || h.size % 4 != 0 || !file.Has(0, h.size))
        return std::nullopt;
    for (int i = 0; i < 4; ++i) {
        h.bounds[i] = file.I32(8 + 4 * i);
        h.frame[i] = file.I32(24 + 4 * i);
    }
    h.handles = file.U16(56);
    h.device[0] = file.I32(72);
    h.device[1] = file.I32(76);
    h.millimetres[0] = file.I32(80);
    h.millimetres[1] = file.I32(84);
    return h;
}

// The picture's area in reference-device pixels: the frame when it is usable,
// otherwise the bounds.
std::optional<QRectF> PictureArea(const Header& h)
{
    const bool frameUsable = h.frame[2] > h.frame[0] && h.frame[3] > h.frame[1]
        && h.device[0] > 0 && h.device[1] > 0 && h.millimetres[0] > 0 && h.millimetres[1] > 0;
    if (frameUsable) {
        // Device pixels per 0.01 mm. Example: a 1920-pixel device 508 mm wide gives 1920 / 50800,
        // so frame x 0..2540 maps to 0..96 pixels.
        const double sx = double(h.device[0]) / (double(h.millimetres[0]) * 100.0);
        const double sy = double(h.device[1]) / (double(h.millimetres[1]) * 100.0);
        return QRectF(QPointF(h.frame[0] * sx, h.frame[1] * sy), QPointF(h.frame[2] * sx, h.frame[3] * sy));
    }
    // Bounds are inclusive, hence the +1 on the far edges: bounds 0..99 give width 100.
    if (h.bounds[2] >= h.bounds[0] && h.bounds[3] >= h.bounds[1])
        return QRectF(QPointF(h.bounds[0], h.bounds[1]),
                      QPointF(double(h.bounds[2]) + 1, double(h.bounds[3]) + 1));
    return std::nullopt;
}

std::optional<QSize> PictureSize(const Header& h)
{
    const std::optional<QRectF> area = PictureArea(h);
    if (!area)
        return std::nullopt;
    double w = std::max(1.0, std::round(area->width()));
    double h2 = std::max(1.0, std::round(area->height()));
    // The larger side is brought down to kEmfMaxSide with the aspect ratio kept. Example: a
    // picture 2L by L becomes L by L/2, where L is that limit.
    if (w > kEmfMaxSide || h2 > kEmfMaxSide) {
        const double scale = std::min(kEmfMaxSide / w, kEmfMaxSide / h2);
        w = std::clamp(std::round(w * scale), 1.0, double(kEmfMaxSide));
        h2 = std::clamp(std::round(h2 * scale), 1.0, double(kEmfMaxSide));
    }
    return QSize(int(w), int(h2));
}

QColor ColorRef(uint32_t value)
{
    // COLORREF holds red in the low byte, then green, then blue.
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

QRectF RectL(const Bytes& r, uint64_t at)
{
    // normalized(), so a rectangle given right to left or bottom to top still has positive size.
    return QRectF(QPointF(r.I32(at), r.I32(at + 4)), QPointF(r.I32(at + 8), r.I32(at + 12))).normalized();
}

QPointF PointL(const Bytes& r, uint64_t at)
{
    return QPointF(r.I32(at), r.I32(at + 4));
}

// Transforms built from file floats can hold infinity or NaN. Callers skip painting when this is
// false.
bool Finite(const QTransform& t)
{
    const double v[] = {t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()};
    return std::all_of(std::begin(v), std::end(v), [](double x) { return std::isfinite(x); });
}

// The points of a POLY* record: a count at countAt, then 16- or 32-bit pairs.
std::optional<QPolygonF> ReadPoints(const Bytes& r, uint64_t countAt, uint64_t pointsAt,
                                    uint64_t count, bool small)
{
    const uint64_t each = small ? 4 : 8;
    // count * each is 64-bit from a 32-bit count, so it cannot wrap, and Has rejects it when it
    // runs past the record.
    if (!r.Has(countAt, 4) || !r.Has(pointsAt, count * each))
        return std::nullopt;
    QPolygonF points;
    points.reserve(qsizetype(count));
    for (uint64_t i = 0; i < count; ++i) {
        const uint64_t at = pointsAt + i * each;
        points.append(small ? QPointF(r.I16(at), r.I16(at + 2)) : QPointF(r.I32(at), r.I32(at + 4)));
    }
    return points;
}

// The LOGFONT fields used for text. height keeps its sign, which FontEm interprets.
struct LogFont {
    int32_t height = 0;
    int32_t escapement = 0;
    int32_t weight = 400;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    uint8_t charset = 0;
    QString face;
};

constexpr uint8_t kShiftJisCharset = 128;

struct Brush {
    QBrush brush{Qt::white};
    // Draw uses this test: only hatched brushes get the background colour under them in opaque
    // mode.
    bool Hatched() const { return brush.style() >= Qt::HorPattern && brush.style() <= Qt::DiagCrossPattern; }
};

using Object = std::variant<std::monostate, QPen, Brush, LogFont>;

// Width 0 gives a cosmetic pen, one device pixel wide whatever the transform.
QPen DefaultPen(const QColor& color)
{
    QPen pen(color, 0);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// Everything SaveDc copies and RestoreDc brings back, including the clip. objects_ lives outside
// it, so restoring undoes neither creation nor deletion of objects.
struct DcState {
    QPen pen = DefaultPen(Qt::black);
    Brush brush;
    LogFont font;
    QColor textColor{Qt::black};
    QColor bkColor{Qt::white};
    uint32_t bkMode = kOpaque;
    Qt::FillRule fillRule = Qt::OddEvenFill;
    uint32_t textAlign = 0;
    uint32_t mapMode = kMmText;
    QPointF windowOrg, viewportOrg;
    // Extents start at 1 by 1, and the records that set them refuse zero components, so
    // PageToDevice never divides by zero.
    QSizeF windowExt{1, 1}, viewportExt{1, 1};
    QTransform world;
    QPointF current;
    bool clockwise = false;
    double miterLimit = 10;
    std::optional<QPainterPath> clip;  // in target coordinates; none = unclipped
};

// Pen styles of CREATEPEN and EXTCREATEPEN.
Qt::PenStyle PenStyle(uint32_t style)
{
    // Only the low four bits choose the style. Values 0 and 6 and above draw solid; ExtCreatePen
    // adds patterns for 7 and 8.
    switch (style & 0x0F) {
    case 1: return Qt::DashLine;
    case 2: return Qt::DotLine;
    case 3: return Qt::DashDotLine;
    case 4: return Qt::DashDotDotLine;
    case 5: return Qt::NoPen;
    default: return Qt::SolidLine;
    }
}

Qt::BrushStyle HatchStyle(uint32_t hatch)
{
    switch (hatch) {
    case 0: return Qt::HorPattern;
    case 1: return Qt::VerPattern;
    case 2: return Qt::FDiagPattern;
    case 3: return Qt::BDiagPattern;
    case 4: return Qt::CrossPattern;
    default: return Qt::DiagCrossPattern;
    }
}

// A brush from LOGBRUSH fields: solid, hollow or hatched; other styles paint solid.
Brush MakeBrush(uint32_t style, uint32_t color, uint32_t hatch)
{
    Brush b;
    // Style 1 is hollow and 2 hatched; any hatch index above 4 becomes a diagonal cross.
    if (style == 1)
        b.brush = QBrush(Qt::NoBrush);
    else if (style == 2)
        b.brush = QBrush(ColorRef(color), HatchStyle(hatch));
    else
        b.brush = QBrush(ColorRef(color));
    return b;
}

// Holds all state for one play of one file. It is built per PlayEmf call, and its destructor pairs
// the painter save made in the constructor.
class Player {
public:
    Player(const Header& header, QPainter& painter, const QRectF& target);
    ~Player() { painter_.restore(); }
    void Play(const Bytes& file);

private:
    bool PlayRecord(uint32_t type, const Bytes& r);

    QTransform PageToDevice() const;
    // World transform first, then page mapping, then the picture frame onto the target. base_ is
    // appended only when a painter transform is set.
    QTransform ToTarget() const { return state_.world * PageToDevice() * frameToTarget_; }

    // Drawing.
    void Draw(QPainterPath path, bool fill, bool stroke);
    void Continue(const QPainterPath& segments);
    void PolyRecord(uint32_t type, const Bytes& r, bool small);
    void PolyPolyRecord(const Bytes& r, bool closed, bool small);
    void PolyDraw(const Bytes& r, bool small);
    void ArcRecord(uint32_t type, const Bytes& r);
    void FillRectWith(const QRectF& logical, const QBrush& brush);
    bool NearTarget(const QRectF& extent) const;
    void FillShape(const QPainterPath& shape, const QBrush& brush, const QTransform& toTarget);
    void StrokeShape(const QPainterPath& shape, QPen pen, const QTransform& toTarget);
    void GradientFill(const Bytes& r);
    void FillPathWith(const QPainterPath& logical, const QBrush& brush);

    // Paths and clipping.
    void PathRecord(uint32_t type);
    QPainterPath Everything() const;
    void CombineClip(const QPainterPath& unbounded, uint32_t mode);
    void ApplyClip();
    void ExtSelectClipRgn(const Bytes& r);

    // Objects and state.
    void StoreObject(uint32_t index, Object object);
    void SelectObject(uint32_t index);
    void SelectStock(uint32_t which);
    void CreatePen(const Bytes& r);
    void ExtCreatePen(const Bytes& r);
    void CreateFont(const Bytes& r);
    void CreatePatternBrush(const Bytes& r);
    void SetMapMode(uint32_t mode);
    void SetTransform(const Bytes& r, bool modify);
    void SaveDc();
    void RestoreDc(int32_t which);

    // Text and bitmaps.
    void TextOut(const Bytes& r, bool wide);
    double FontEm(const QFont& font, double refScale) const;
    struct Blit {
        QRectF dest;      // logical; negative sizes mirror
        int64_t sx = 0, sy = 0, sw = 0, sh = 0;  // source in bitmap pixels; negative sizes mirror
        uint32_t offBmi = 0, cbBmi = 0, offBits = 0, cbBits = 0, usage = 0, rop = kSrcCopy;
        bool bottomUpOrigin = false;  // source y measured from the bottom of a bottom-up bitmap
        bool alpha = false;
        double opacity = 1;
    };
    void DrawBitmap(const Bytes& r, Blit blit);

    QPainter& painter_;
    // The painter's transform on entry. Every painter transform set here ends with it, so drawing
    // lands where the caller placed the target.
    QTransform base_;
    QTransform frameToTarget_;
    // The target grown by its own width and height on every side. Far geometry and all clip
    // regions are cut to this box.
    QRectF clipLimit_;
    // Reference-device pixels per millimetre for the fixed map modes, or 1 when the header gives
    // no usable size.
    double devicePixelsPerMm_[2] = {1, 1};
    // Object indexes must be below this count.
    uint32_t handleCount_ = 0;
    std::unordered_map<uint32_t, Object> objects_;
    DcState state_;
    std::vector<DcState> saved_;
    bool inPath_ = false;
    // Whether line records extend the last figure of path_ rather than start a new subpath.
    bool figureOpen_ = false;
    QPainterPath path_;   // the path bracket, in target coordinates
    bool textAllowed_ = false;
};

Player::Player(const Header& header, QPainter& painter, const QRectF& target)
    : painter_(painter), base_(painter.transform()), handleCount_(header.handles)
{
    // Saved once here and restored in the destructor. ApplyClip restores and re-saves this same
    // level to drop the previous clip.
    painter_.save();
    const QRectF area = PictureArea(header).value_or(QRectF(0, 0, 1, 1));
    // Moves the area's top-left corner to the target's top-left corner with a separate scale per
    // axis. Example: an area 200 wide on a target 100 wide scales x by 0.5.
    frameToTarget_ = QTransform::fromTranslate(-area.left(), -area.top())
        * QTransform::fromScale(target.width() / area.width(), target.height() / area.height())
        * QTransform::fromTranslate(target.left(), target.top());
    // Example: a target at 0,0 sized 100 by 50 gives the box -100,-50 to 200,100.
    clipLimit_ = target.adjusted(-target.width(), -target.height(), target.width(), target.height());
    if (header.device[0] > 0 && header.millimetres[0] > 0)
        devicePixelsPerMm_[0] = double(header.device[0]) / header.millimetres[0];
    if (header.device[1] > 0 && header.millimetres[1] > 0)
        devicePixelsPerMm_[1] = double(header.device[1]) / header.millimetres[1];
    // Fonts need the GUI application; without one, text is left out rather than crashing.
    textAllowed_ = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

void Player::Play(const Bytes& file)
{
    uint64_t offset = 0;
    while (file.Has(offset, 8)) {
        const uint32_t type = file.U32(offset);
        const uint32_t size = file.U32(offset + 4);
        // A size below 8, not a multiple of 4, or past the end stops playback, since the next
        // record's start cannot be found.
        if (size < 8 || size % 4 != 0 || !file.Has(offset, size))
            return;
        // Each record gets a Bytes over exactly its own bytes, so reads past its end give 0 rather
        // than the next record's data.
        if (!PlayRecord(type, Bytes(file.Slice(offset, size))))
            return;
        offset += size;
    }
}

QTransform Player::PageToDevice() const
{
    // MM_TEXT, the default, keeps one logical unit per device pixel. Fixed modes point y up, hence
    // the negative sy. Example: MM_LOMETRIC at 3.78 px/mm gives 0.378 px per unit.
    double sx = 1, sy = 1;
    auto fixed = [&](double mmPerUnit) {
        sx = devicePixelsPerMm_[0] * mmPerUnit;
        sy = -devicePixelsPerMm_[1] * mmPerUnit;
    };
    switch (state_.mapMode) {
    case kMmLoMetric: fixed(0.1); break;
    case kMmHiMetric: fixed(0.01); break;
    case kMmLoEnglish: fixed(0.254); break;
    case kMmHiEnglish: fixed(0.0254); break;
    case kMmTwips: fixed(25.4 / 1440); break;
    case kMmIsotropic:
    case kMmAnisotropic:
        sx = state_.viewportExt.width() / state_.windowExt.width();
        sy = state_.viewportExt.height() / state_.windowExt.height();
        // Both axes take the smaller magnitude and keep their own sign. Example: sx 2 and sy -0.5
        // become 0.5 and -0.5.
        if (state_.mapMode == kMmIsotropic) {
            const double s = std::min(std::abs(sx), std::abs(sy));
            sx = std::copysign(s, sx);
            sy = std::copysign(s, sy);
        }
        break;
    default: break;
    }
    // The window origin is subtracted, the result scaled, then moved to the viewport origin.
    return QTransform::fromTranslate(-state_.windowOrg.x(), -state_.windowOrg.y())
        * QTransform::fromScale(sx, sy)
        * QTransform::fromTranslate(state_.viewportOrg.x(), state_.viewportOrg.y());
}

// Plays one record; false ends the play.
bool Player::PlayRecord(uint32_t type, const Bytes& r)
{
    // Each case checks that n covers the fields it reads before acting. Fields beyond n read as 0
    // in any case.
    const uint64_t n = r.Size();
    switch (type) {
    case kEof:
        // EOF ends playback even when bytes follow it.
        return false;

    // Objects.
    case kCreatePen: CreatePen(r); break;
    case kExtCreatePen: ExtCreatePen(r); break;
    case kCreateBrushIndirect:
        if (n >= 24)
            StoreObject(r.U32(8), MakeBrush(r.U32(12), r.U32(16), r.U32(20)));
        break;
    case kCreateMonoBrush:
    case kCreateDibPatternBrushPt: CreatePatternBrush(r); break;
    case kExtCreateFontIndirectW: CreateFont(r); break;
    case kCreatePalette:
        // Palettes take their slot as an empty object, so selecting one changes nothing.
        if (n >= 12)
            StoreObject(r.U32(8), std::monostate{});
        break;
    case kSelectObject:
        if (n >= 12)
            SelectObject(r.U32(8));
        break;
    case kDeleteObject:
        // state_ is not touched, so a deleted pen or brush stays in use until another is selected.
        if (n >= 12)
            objects_.erase(r.U32(8));
        break;

    // Attributes.
    case kSetBkMode: if (n >= 12) state_.bkMode = r.U32(8); break;
    case kSetPolyFillMode:
        if (n >= 12)
            state_.fillRule = r.U32(8) == kWinding ? Qt::WindingFill : Qt::OddEvenFill;
        break;
    case kSetTextAlign: if (n >= 12) state_.textAlign = r.U32(8); break;
    case kSetTextColor: if (n >= 12) state_.textColor = ColorRef(r.U32(8)); break;
    case kSetBkColor: if (n >= 12) state_.bkColor = ColorRef(r.U32(8)); break;
    case kSetArcDirection: if (n >= 12) state_.clockwise = r.U32(8) == 2; break;
    case kSetMiterLimit:
        if (n >= 12) {
            const float limit = r.F32(8);
            // Non-finite limits and limits outside 1..1000 are ignored, and the previous limit
            // stays.
            if (std::isfinite(limit) && limit >= 1 && limit <= 1000)
                state_.miterLimit = limit;
        }
        break;

    // Coordinate spaces.
    case kSetMapMode: if (n >= 12) SetMapMode(r.U32(8)); break;
    case kSetWindowOrgEx: if (n >= 16) state_.windowOrg = PointL(r, 8); break;
    case kSetViewportOrgEx: if (n >= 16) state_.viewportOrg = PointL(r, 8); break;
    case kSetWindowExtEx:
    case kSetViewportExtEx:
        // Extents are taken only in the isotropic and anisotropic modes, where PageToDevice uses
        // them; zero components are refused.
        if (n >= 16 && r.I32(8) != 0 && r.I32(12) != 0
            && (state_.mapMode == kMmIsotropic || state_.mapMode == kMmAnisotropic)) {
            const QSizeF ext(r.I32(8), r.I32(12));
            (type == kSetWindowExtEx ? state_.windowExt : state_.viewportExt) = ext;
        }
        break;
    case kScaleWindowExtEx:
    case kScaleViewportExtEx:
        if (n >= 24 && r.I32(8) != 0 && r.I32(12) != 0 && r.I32(16) != 0 && r.I32(20) != 0
            && (state_.mapMode == kMmIsotropic || state_.mapMode == kMmAnisotropic)) {
            QSizeF& ext = type == kScaleWindowExtEx ? state_.windowExt : state_.viewportExt;
            // Each axis is scaled by its numerator over its denominator. Example: extent 100
            // scaled by 3/2 becomes 150.
            ext = QSizeF(ext.width() * r.I32(8) / r.I32(12), ext.height() * r.I32(16) / r.I32(20));
        }
        break;
    case kSetWorldTransform: SetTransform(r, false); break;
    case kModifyWorldTransform: SetTransform(r, true); break;
    case kSaveDc: SaveDc(); break;
    case kRestoreDc: if (n >= 12) RestoreDc(r.I32(8)); break;

    // Lines and shapes.
    case kMoveToEx:
        if (n >= 16) {
            state_.current = PointL(r, 8);
            // A move ends the open figure, so the next line starts a new subpath in the bracket.
            figureOpen_ = false;
        }
        break;
    case kLineTo:
        if (n >= 16) {
            QPainterPath line(state_.current);
            line.lineTo(PointL(r, 8));
            Continue(line);
        }
        break;
    case kPolyBezier: case kPolygon: case kPolyline: case kPolyBezierTo: case kPolylineTo:
        PolyRecord(type, r, false);
        break;
    case kPolyBezier16: case kPolygon16: case kPolyline16: case kPolyBezierTo16: case kPolylineTo16:
        PolyRecord(type, r, true);
        break;
    case kPolyPolyline: PolyPolyRecord(r, false, false); break;
    case kPolyPolygon: PolyPolyRecord(r, true, false); break;
    case kPolyPolyline16: PolyPolyRecord(r, false, true); break;
    case kPolyPolygon16: PolyPolyRecord(r, true, true); break;
    case kPolyDraw: PolyDraw(r, false); break;
    case kPolyDraw16: PolyDraw(r, true); break;
    case kRectangle:
        if (n >= 24) {
            QPainterPath p;
            p.addRect(RectL(r, 8));
            Draw(p, true, true);
        }
        break;
    case kEllipse:
        if (n >= 24) {
            QPainterPath p;
            p.addEllipse(RectL(r, 8));
            Draw(p, true, true);
        }
        break;
    case kRoundRect:
        if (n >= 32) {
            QPainterPath p;
            // In double: the corner of INT_MIN has no int magnitude.
            p.addRoundedRect(RectL(r, 8), std::abs(double(r.I32(24))) / 2.0, std::abs(double(r.I32(28))) / 2.0);
            Draw(p, true, true);
        }
        break;
    case kArc: case kArcTo: case kChord: case kPie: ArcRecord(type, r); break;
    case kGradientFill: GradientFill(r); break;
    case kSetPixelV:
        // A pixel is filled as a 1 by 1 logical rectangle, without the pen.
        if (n >= 20)
            FillRectWith(QRectF(PointL(r, 8), QSizeF(1, 1)), ColorRef(r.U32(16)));
        break;

    // Paths and clipping.
    case kBeginPath: case kEndPath: case kCloseFigure: case kFillPath: case kStrokeAndFillPath:
    case kStrokePath: case kAbortPath: case kSelectClipPath:
        PathRecord(type);
        // PathRecord has already closed the bracket. The collected path, already in target
        // coordinates, becomes the clip under the current fill rule and is then emptied.
        if (type == kSelectClipPath && n >= 12) {
            path_.setFillRule(state_.fillRule);
            CombineClip(path_, r.U32(8));
            path_.clear();
        }
        break;
    case kIntersectClipRect:
    case kExcludeClipRect:
        if (n >= 24) {
            QPainterPath rect;
            rect.addRect(RectL(r, 8));
            // Clip rectangles are logical, so they go through ToTarget, since stored clips are in
            // target coordinates.
            CombineClip(ToTarget().map(rect), type == kIntersectClipRect ? kRgnAnd : kRgnDiff);
        }
        break;
    case kExtSelectClipRgn: ExtSelectClipRgn(r); break;

    // Text and bitmaps.
    case kExtTextOutW: TextOut(r, true); break;
    case kExtTextOutA: TextOut(r, false); break;
    case kStretchDiBits:
        if (n >= 80) {
            Blit b;
            // The destination's width and height come from the fields after the source and bitmap
            // fields.
            b.dest = QRectF(r.I32(24), r.I32(28), r.I32(72), r.I32(76));
            b.sx = r.I32(32); b.sy = r.I32(36); b.sw = r.I32(40); b.sh = r.I32(44);
            b.offBmi = r.U32(48); b.cbBmi = r.U32(52); b.offBits = r.U32(56); b.cbBits = r.U32(60);
            b.usage = r.U32(64); b.rop = r.U32(68);
            // Source y in these records counts from the bottom; DrawBitmap turns it into a top row
            // for bottom-up bitmaps.
            b.bottomUpOrigin = true;
            DrawBitmap(r, b);
        }
        break;
    case kSetDiBitsToDevice:
        // Unscaled; a bitmap sent in bands of scan lines is drawn only when whole.
        if (n >= 76) {
            Blit b;
            // The destination takes the source size, so the bitmap is drawn unscaled.
            b.dest = QRectF(r.I32(24), r.I32(28), r.I32(40), r.I32(44));
            b.sx = r.I32(32); b.sy = r.I32(36); b.sw = r.I32(40); b.sh = r.I32(44);
            b.offBmi = r.U32(48); b.cbBmi = r.U32(52); b.offBits = r.U32(56); b.cbBits = r.U32(60);
            b.usage = r.U32(64);
            b.bottomUpOrigin = true;
            DrawBitmap(r, b);
        }
        break;
    case kBitBlt:
    case kStretchBlt:
    case kAlphaBlend:
        // BitBlt has no source size fields, so its source takes the destination's size; StretchBlt
        // and AlphaBlend carry their own size.
        if (n >= (type == kBitBlt ? 100u : 108u)) {
            Blit b;
            b.dest = QRectF(r.I32(24), r.I32(28), r.I32(32), r.I32(36));
            const bool own = type != kBitBlt;
            b.sx = r.I32(44); b.sy = r.I32(48);
            b.sw = own ? r.I32(100) : r.I32(32);
            b.sh = own ? r.I32(104) : r.I32(36);
            b.usage = r.U32(80); b.offBmi = r.U32(84); b.cbBmi = r.U32(88);
            b.offBits = r.U32(92); b.cbBits = r.U32(96);
            b.rop = r.U32(40);
            if (type == kAlphaBlend) {
                // BLENDFUNCTION: constant alpha in the third byte, AC_SRC_ALPHA in the fourth.
                b.opacity = r.U8(42) / 255.0;
                b.alpha = r.U8(43) & 1;
                // AlphaBlend is painted as a plain copy with opacity, never through a raster
                // operation.
                b.rop = kSrcCopy;
            }
            DrawBitmap(r, b);
        }
        break;
    default:
        break;  // records without visible effect here are skipped by their size
    }
    return true;
}

// ---- Drawing --------------------------------------------------------------

// Qt cuts a dashed line into every dash before clipping it, so a line far longer
// than any picture would take minutes; such a line is drawn solid.
bool TooManyDashes(const QPainterPath& path, const QPen& pen, const QTransform& toDevice)
{
    constexpr double kMaxDashes = 100000;
    // Dash lengths count in pen widths, so the period is multiplied by the device-space pen width,
    // and a cosmetic pen's dashes are device pixels. Example: pattern 4, 2 with a 2-pixel pen
    // gives a 12-pixel period, so 1.2 million pixels of line reach the limit.
    const double scale = pen.isCosmetic() ? 1.0 : std::sqrt(std::abs(toDevice.determinant())) * pen.widthF();
    double period = 0;
    for (qreal part : pen.dashPattern())
        period += part;
    period *= scale;
    double length = 0;
    for (const QPolygonF& polygon : path.toSubpathPolygons(toDevice))
        for (qsizetype i = 1; i < polygon.size(); ++i)
            length += std::hypot(polygon[i].x() - polygon[i - 1].x(), polygon[i].y() - polygon[i - 1].y());
    // Written with negations, so a NaN period or length also counts as too many dashes.
    return !(period > 0) || !(length / period <= kMaxDashes);
}

// Liang-Barsky: shortens the segment a-b to its part inside box; false when none is.
bool CutSegment(QPointF& a, QPointF& b, const QRectF& box)
{
    const QPointF start = a;
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    double t0 = 0, t1 = 1;
    auto edge = [&](double p, double q) {
        // When p is 0 the segment runs parallel to this edge, and it lies wholly outside when q is
        // negative.
        if (p == 0)
            return q >= 0;
        const double r = q / p;
        // When p is negative the line enters across this edge at t = r, which raises t0; otherwise
        // it leaves there, which lowers t1. Crossed limits mean nothing is inside.
        if (p < 0) {
            if (r > t1) return false;
            t0 = std::max(t0, r);
        } else {
            if (r < t0) return false;
            t1 = std::min(t1, r);
        }
        return true;
    };
    if (!edge(-dx, start.x() - box.left()) || !edge(dx, box.right() - start.x())
        || !edge(-dy, start.y() - box.top()) || !edge(dy, box.bottom() - start.y()))
        return false;
    // Both ends are computed from the saved start, because a is overwritten first. Example:
    // (-10,0)-(10,0) in box 0..5 gives t0 0.5 and t1 0.75, so the result is (0,0)-(5,0).
    a = start + t0 * QPointF(dx, dy);
    b = start + t1 * QPointF(dx, dy);
    return true;
}

// The parts of polylines inside box; a run of visible segments stays one subpath.
QPainterPath CutLines(const QList<QPolygonF>& polygons, const QRectF& box)
{
    QPainterPath out;
    for (const QPolygonF& polygon : polygons) {
        bool joined = false;
        for (qsizetype i = 1; i < polygon.size(); ++i) {
            QPointF a = polygon[i - 1], b = polygon[i];
            if (!CutSegment(a, b, box)) {
                joined = false;
                continue;
            }
            // A new subpath starts after a hidden stretch, or when the segment was cut at its
            // start.
            if (!joined || a != polygon[i - 1])
                out.moveTo(a);
            out.lineTo(b);
            // The run stays joined only when the segment's end was not cut.
            joined = b == polygon[i];
        }
    }
    return out;
}

// Fills and/or strokes a shape given in logical coordinates, or adds it to the
// open path bracket.
void Player::Draw(QPainterPath path, bool fill, bool stroke)
{
    path.setFillRule(state_.fillRule);
    // Inside a path bracket nothing is painted. The shape is mapped now, so later transform
    // changes do not move it, and it ends the open figure.
    if (inPath_) {
        path_.addPath(ToTarget().map(path));
        figureOpen_ = false;
        return;
    }
    const QTransform toTarget = ToTarget();
    if (fill && state_.brush.brush.style() != Qt::NoBrush) {
        // Hatch lines leave gaps, so in opaque mode the background colour is filled first and the
        // hatch is drawn over it.
        if (state_.brush.Hatched() && state_.bkMode == kOpaque)
            FillShape(path, state_.bkColor, toTarget);
        FillShape(path, state_.brush.brush, toTarget);
    }
    if (stroke && state_.pen.style() != Qt::NoPen) {
        QPen pen = state_.pen;
        // The miter limit comes from the DC state, not from the pen object.
        pen.setMiterLimit(state_.miterLimit);
        StrokeShape(path, pen, toTarget);
    }
}

bool Player::NearTarget(const QRectF& extent) const
{
    // True only when the mapped extent lies wholly inside clipLimit_.
    return extent.left() >= clipLimit_.left() && extent.right() <= clipLimit_.right()
        && extent.top() >= clipLimit_.top() && extent.bottom() <= clipLimit_.bottom();
}

// Fills a shape whose coordinates toTarget maps into the target. Geometry reaching
// far beyond the target is cut to the clip box first: Qt's rasterizer can take
// minutes over a sliver millions of pixels long.
void Player::FillShape(const QPainterPath& shape, const QBrush& brush, const QTransform& toTarget)
{
    if (!Finite(toTarget))
        return;
    // Shapes near the target are painted through the painter transform, which keeps curves exact.
    // Far shapes are mapped to target coordinates and cut to the clip box.
    if (NearTarget(toTarget.mapRect(shape.controlPointRect()))) {
        painter_.setTransform(toTarget * base_);
        painter_.fillPath(shape, brush);
        return;
    }
    QPainterPath cut = toTarget.map(shape).intersected(Everything());
    painter_.setTransform(base_);
    painter_.fillPath(cut, brush);
}

void Player::StrokeShape(const QPainterPath& shape, QPen pen, const QTransform& toTarget)
{
    if (!Finite(toTarget))
        return;
    const bool near = NearTarget(toTarget.mapRect(shape.controlPointRect()));
    QPainterPath lines = shape;
    QTransform toPainter = toTarget * base_;
    if (!near) {
        // Flattened, cut to the clip box, and stroked in target coordinates.
        const double scale = std::sqrt(std::abs(toTarget.determinant()));
        if (!pen.isCosmetic())
            pen.setWidthF(std::min(pen.widthF() * scale, kMaxPenWidth));
        // The cut box grows by the pen width, so stroke edges just inside the box are not cut off.
        const double margin = pen.isCosmetic() ? 1.0 : pen.widthF();
        lines = CutLines(shape.toSubpathPolygons(toTarget),
                         clipLimit_.adjusted(-margin, -margin, margin, margin));
        toPainter = base_;
    }
    if (pen.style() != Qt::SolidLine && TooManyDashes(lines, pen, toPainter))
        pen.setStyle(Qt::SolidLine);
    painter_.setTransform(toPainter);
    painter_.strokePath(lines, pen);
}

// Lines that start at the current position: drawn, or joined to the open figure.
void Player::Continue(const QPainterPath& segments)
{
    if (segments.elementCount() > 0) {
        const QPainterPath::Element last = segments.elementAt(segments.elementCount() - 1);
        // The last point becomes the current position, whether the lines are drawn or recorded
        // into the bracket.
        state_.current = QPointF(last.x, last.y);
    }
    if (!inPath_) {
        Draw(segments, false, true);
        return;
    }
    const QPainterPath mapped = ToTarget().map(segments);
    // connectPath adds a line from the figure's end to the first point of segments, so consecutive
    // LineTo records build one figure that CloseFigure can close.
    if (figureOpen_)
        path_.connectPath(mapped);
    else
        path_.addPath(mapped);
    figureOpen_ = true;
}

void Player::PolyRecord(uint32_t type, const Bytes& r, bool small)
{
    // The count follows the 16-byte bounds rectangle, and the points follow the count.
    const std::optional<QPolygonF> points = ReadPoints(r, 24, 28, r.U32(24), small);
    if (!points || points->isEmpty())
        return;
    const QPolygonF& p = *points;
    switch (type) {
    case kPolygon: case kPolygon16: {
        QPainterPath path;
        path.addPolygon(p);
        path.closeSubpath();
        Draw(path, true, true);
        break;
    }
    case kPolyline: case kPolyline16: {
        QPainterPath path;
        path.addPolygon(p);
        Draw(path, false, true);
        break;
    }
    case kPolylineTo: case kPolylineTo16: {
        QPainterPath path(state_.current);
        for (const QPointF& point : p)
            path.lineTo(point);
        Continue(path);
        break;
    }
    case kPolyBezier: case kPolyBezier16: {
        QPainterPath path(p[0]);
        // The first point starts the curve, and each following group of three makes one Bézier; an
        // incomplete last group is ignored. Example: 7 points give 2 curves.
        for (qsizetype i = 1; i + 2 < p.size(); i += 3)
            path.cubicTo(p[i], p[i + 1], p[i + 2]);
        Draw(path, false, true);
        break;
    }
    default: {  // PolyBezierTo
        QPainterPath path(state_.current);
        // The curve starts at the current position, so every group of three points is a curve.
        for (qsizetype i = 0; i + 2 < p.size(); i += 3)
            path.cubicTo(p[i], p[i + 1], p[i + 2]);
        Continue(path);
        break;
    }
    }
}

void Player::PolyPolyRecord(const Bytes& r, bool closed, bool small)
{
    const uint64_t polys = r.U32(24);
    const uint64_t total = r.U32(28);
    const uint64_t pointsAt = 32 + polys * 4;
    // polys * 4 is 64-bit, so a huge count cannot wrap, and the per-polygon counts must fit in the
    // record.
    if (!r.Has(32, polys * 4))
        return;
    uint64_t sum = 0;
    for (uint64_t i = 0; i < polys; ++i)
        sum += r.U32(32 + i * 4);
    // The counts may add up to less than total but never more, so every mid() below stays inside
    // the points read.
    if (sum > total)
        return;
    const std::optional<QPolygonF> points = ReadPoints(r, 28, pointsAt, total, small);
    if (!points)
        return;
    QPainterPath path;
    qsizetype at = 0;
    for (uint64_t i = 0; i < polys; ++i) {
        const qsizetype count = qsizetype(r.U32(32 + i * 4));
        if (count > 0) {
            path.addPolygon(points->mid(at, count));
            if (closed)
                path.closeSubpath();
        }
        at += count;
    }
    // Polylines are only stroked; polygons are also filled.
    Draw(path, closed, true);
}

void Player::PolyDraw(const Bytes& r, bool small)
{
    const uint64_t count = r.U32(24);
    const std::optional<QPolygonF> points = ReadPoints(r, 24, 28, count, small);
    // One type byte per point follows all the points.
    const uint64_t typesAt = 28 + count * (small ? 4 : 8);
    if (!points || !r.Has(typesAt, count))
        return;
    QPainterPath path(state_.current);
    for (uint64_t i = 0; i < count; ++i) {
        const uint8_t kind = r.U8(typesAt + i);
        const QPointF& p = (*points)[qsizetype(i)];
        // Bit 0 is the close flag. The rest chooses a move (6), a line (2) or the first of three
        // Bézier points (4); any other value skips the point.
        switch (kind & ~1) {
        case 6: path.moveTo(p); break;
        case 2: path.lineTo(p); break;
        case 4:
            // A Bézier without two more points is dropped.
            if (i + 2 < count) {
                path.cubicTo(p, (*points)[qsizetype(i + 1)], (*points)[qsizetype(i + 2)]);
                i += 2;
            }
            break;
        default: break;
        }
        // After a Bézier, i is at its third point, so that point's close bit is the one used.
        if (r.U8(typesAt + i) & 1)
            path.closeSubpath();
    }
    Continue(path);
}

// Radial points give the arc's ends; angles are parametric, as QPainterPath wants.
void Player::ArcRecord(uint32_t type, const Bytes& r)
{
    if (r.Size() < 40)
        return;
    const QRectF box = RectL(r, 8);
    const QPointF start = PointL(r, 24), end = PointL(r, 32);
    const QPointF c = box.center();
    const double rx = box.width() / 2, ry = box.height() / 2;
    if (rx <= 0 || ry <= 0)
        return;
    auto angle = [&](const QPointF& p) {
        // Angles are taken on the ellipse scaled to a unit circle, with y flipped to match
        // QPainterPath. Example: box 0,0 to 200,100 has centre 100,50, so point 100,0 gives
        // atan2(1, 0), which is 90 degrees.
        return std::atan2(-(p.y() - c.y()) / ry, (p.x() - c.x()) / rx) * 180 / std::numbers::pi;
    };
    const double a0 = angle(start);
    double sweep = angle(end) - a0;
    // Counter-clockwise as seen on the device, unless the direction is set to clockwise.
    const QTransform toDevice = state_.world * PageToDevice();
    const bool mirrored = toDevice.determinant() < 0;
    // A positive sweep turns counter-clockwise in logical space, and a mirroring transform
    // reverses that on the device, so the sign depends on both. Equal start and end points give a
    // full turn of 360 degrees.
    if (state_.clockwise == mirrored) {
        while (sweep <= 0) sweep += 360;
    } else {
        while (sweep >= 0) sweep -= 360;
    }
    QPainterPath path;
    switch (type) {
    case kArc:
        path.arcMoveTo(box, a0);
        path.arcTo(box, a0, sweep);
        Draw(path, false, true);
        break;
    case kArcTo: {
        QPainterPath segments(state_.current);
        QPainterPath arc;
        arc.arcMoveTo(box, a0);
        // ArcTo draws a line from the current position to the arc's start, and arcMoveTo on a
        // scratch path finds that start.
        segments.lineTo(arc.currentPosition());
        segments.arcTo(box, a0, sweep);
        Continue(segments);
        break;
    }
    case kChord:
        path.arcMoveTo(box, a0);
        path.arcTo(box, a0, sweep);
        path.closeSubpath();
        Draw(path, true, true);
        break;
    default:  // Pie
        path.moveTo(c);
        path.arcTo(box, a0, sweep);
        path.closeSubpath();
        Draw(path, true, true);
        break;
    }
}

void Player::FillRectWith(const QRectF& logical, const QBrush& brush)
{
    QPainterPath rect;
    rect.addRect(logical);
    FillPathWith(rect, brush);
}

// Rectangles shade linearly between their corner colours; a triangle, which a
// linear gradient cannot shade from three corners, takes their mean colour.
void Player::GradientFill(const Bytes& r)
{
    if (r.Size() < 36)
        return;
    const uint64_t vertices = r.U32(24), shapes = r.U32(28);
    const uint32_t mode = r.U32(32);
    // Each TRIVERTEX is 16 bytes: x, y and four 16-bit colour channels. The shapes follow as index
    // pairs for rectangles, or triples in mode 2 for triangles.
    const uint64_t shapesAt = 36 + vertices * 16;
    const uint64_t shapeSize = mode == 2 ? 12 : 8;
    if (mode > 2 || !r.Has(36, vertices * 16) || !r.Has(shapesAt, shapes * shapeSize))
        return;
    auto point = [&](uint32_t i) { return QPointF(r.I32(36 + i * 16ull), r.I32(40 + i * 16ull)); };
    auto color = [&](uint32_t i) {
        const uint64_t at = 44 + i * 16ull;
        // Only the high byte of each 16-bit channel is kept: 0xFF00 gives 255.
        return QColor(r.U16(at) >> 8, r.U16(at + 2) >> 8, r.U16(at + 4) >> 8);
    };
    for (uint64_t s = 0; s < shapes; ++s) {
        const uint64_t at = shapesAt + s * shapeSize;
        const uint32_t a = r.U32(at), b = r.U32(at + 4);
        // Shapes that name a missing vertex are skipped.
        if (a >= vertices || b >= vertices)
            continue;
        if (mode == 2) {
            const uint32_t c = r.U32(at + 8);
            if (c >= vertices)
                continue;
            const QColor ca = color(a), cb = color(b), cc = color(c);
            QPainterPath triangle;
            triangle.addPolygon(QPolygonF({point(a), point(b), point(c)}));
            triangle.closeSubpath();
            FillPathWith(triangle, QColor((ca.red() + cb.red() + cc.red()) / 3,
                                          (ca.green() + cb.green() + cc.green()) / 3,
                                          (ca.blue() + cb.blue() + cc.blue()) / 3));
            continue;
        }
        const QRectF box = QRectF(point(a), point(b)).normalized();
        // Mode 0 shades along x at a's y, and mode 1 shades along y.
        QLinearGradient gradient(point(a), mode == 0 ? QPointF(point(b).x(), point(a).y())
                                                     : QPointF(point(a).x(), point(b).y()));
        gradient.setColorAt(0, color(a));
        gradient.setColorAt(1, color(b));
        QPainterPath rect;
        rect.addRect(box);
        FillPathWith(rect, gradient);
    }
}

void Player::FillPathWith(const QPainterPath& logical, const QBrush& brush)
{
    // Fills inside a path bracket are dropped, not added to the path.
    if (!inPath_)
        FillShape(logical, brush, ToTarget());
}

// ---- Paths and clipping ----------------------------------------------------

void Player::PathRecord(uint32_t type)
{
    switch (type) {
    case kBeginPath:
        // Starting a bracket discards any unfinished path.
        inPath_ = true;
        figureOpen_ = false;
        path_.clear();
        return;
    case kEndPath:
        inPath_ = false;
        return;
    case kCloseFigure:
        if (inPath_) {
            path_.closeSubpath();
            figureOpen_ = false;
        }
        return;
    case kAbortPath:
        inPath_ = false;
        path_.clear();
        return;
    case kSelectClipPath:
        // PlayRecord turns path_ into the clip right after this returns.
        inPath_ = false;
        return;
    default:
        break;
    }
    // Fill and stroke: the path was recorded in target coordinates; the pen's width
    // follows the transform in force now.
    inPath_ = false;
    const QTransform toTarget = ToTarget();
    bool invertible = false;
    // The path goes back to logical coordinates under the current transform, so Draw can map it
    // forward again and scale the pen with it. If the transform cannot be inverted, the path is
    // dropped.
    const QTransform back = toTarget.inverted(&invertible);
    if (invertible && Finite(back)) {
        QPainterPath logical = back.map(path_);
        logical.setFillRule(state_.fillRule);
        Draw(logical, type != kStrokePath, type != kFillPath);
    }
    // Cleared whether or not the path was drawn.
    path_.clear();
}

// Clip regions are kept within a box around the target: the rasterizer spends
// unbounded time on clip paths with coordinates far outside the image.
QPainterPath Player::Everything() const
{
    QPainterPath all;
    all.addRect(clipLimit_);
    return all;
}

void Player::CombineClip(const QPainterPath& unbounded, uint32_t mode)
{
    const QPainterPath region = unbounded.intersected(Everything());
    std::optional<QPainterPath>& clip = state_.clip;
    switch (mode) {
    // With no clip everything is visible, so AND gives just the region.
    case kRgnAnd: clip = clip ? clip->intersected(region) : region; break;
    // OR onto no clip stays unclipped, since everything is already visible.
    case kRgnOr: if (clip) clip = clip->united(region); break;
    case kRgnXor: {
        // XOR keeps the parts covered by exactly one of the clip and the region; a missing clip
        // counts as the whole clip box.
        const QPainterPath current = clip ? *clip : Everything();
        clip = current.united(region).subtracted(current.intersected(region));
        break;
    }
    case kRgnDiff: clip = (clip ? *clip : Everything()).subtracted(region); break;
    case kRgnCopy: clip = region; break;
    // An unknown mode leaves the clip and the painter unchanged.
    default: return;
    }
    ApplyClip();
}

// Puts the clip into the painter, inside whatever clip the caller had set.
void Player::ApplyClip()
{
    // Restoring to the constructor's save drops the old clip, and the clip is then set in base_
    // space, because stored clips are in target coordinates.
    painter_.restore();
    painter_.save();
    if (state_.clip) {
        painter_.setTransform(base_);
        painter_.setClipPath(*state_.clip, Qt::IntersectClip);
    }
}

// A region of rectangles in reference-device pixels.
void Player::ExtSelectClipRgn(const Bytes& r)
{
    if (r.Size() < 16)
        return;
    const uint32_t dataSize = r.U32(8);
    const uint32_t mode = r.U32(12);
    // An empty region resets to no clip under RGN_COPY; under any other mode it does nothing.
    if (dataSize == 0) {
        if (mode == kRgnCopy) {
            state_.clip.reset();
            ApplyClip();
        }
        return;
    }
    // RGNDATA has a 32-byte header with the rectangle count at its offset 8, and 16-byte
    // rectangles follow from record offset 48.
    if (dataSize < 32 || !r.Has(16, dataSize))
        return;
    const uint64_t count = r.U32(24);
    if (!r.Has(48, count * 16) || 32 + count * 16 > dataSize)
        return;
    QPainterPath region;
    for (uint64_t i = 0; i < count; ++i)
        region.addRect(RectL(r, 48 + i * 16));
    // simplified() merges overlapping rectangles into one outline.
    region = region.simplified();
    // Region rectangles are reference-device pixels, so only the frame mapping applies, not the
    // world or page transform.
    CombineClip(frameToTarget_.map(region), mode);
}

// ---- Objects and state -----------------------------------------------------

void Player::StoreObject(uint32_t index, Object object)
{
    // Index 0 stands for the metafile itself; others must lie inside the header's table.
    if (index == 0 || index >= handleCount_)
        return;
    // Reusing an index replaces the object stored there.
    objects_[index] = std::move(object);
}

void Player::SelectObject(uint32_t index)
{
    // Stock objects carry a flag bit, and the remaining bits choose which stock object.
    if (index & kStockObjectFlag) {
        SelectStock(index & ~kStockObjectFlag);
        return;
    }
    const auto found = objects_.find(index);
    if (found == objects_.end())
        return;
    // A palette slot holds monostate and matches none of these, so it selects nothing.
    if (const QPen* pen = std::get_if<QPen>(&found->second))
        state_.pen = *pen;
    else if (const Brush* brush = std::get_if<Brush>(&found->second))
        state_.brush = *brush;
    else if (const LogFont* font = std::get_if<LogFont>(&found->second))
        state_.font = *font;
}

void Player::SelectStock(uint32_t which)
{
    // Five stock brushes in grey steps from white to black; index 18 also takes the white one.
    static const QRgb brushes[] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0x000000};
    if (which <= 4 || which == 18) {
        state_.brush.brush = QBrush(QColor::fromRgb(brushes[which == 18 ? 0 : which]));
    } else if (which == 5) {
        state_.brush.brush = QBrush(Qt::NoBrush);
    } else if (which == 6) {
        state_.pen = DefaultPen(Qt::white);
    } else if (which == 7 || which == 19) {
        state_.pen = DefaultPen(Qt::black);
    } else if (which == 8) {
        state_.pen = QPen(Qt::NoPen);
    } else if ((which >= 10 && which <= 14) || which == 16 || which == 17) {
        LogFont font;
        // Fixed-pitch stock fonts ask for a monospace family; the others keep the default family
        // list.
        const bool fixed = which == 10 || which == 11 || which == 16;
        font.face = fixed ? QStringLiteral("monospace") : QString();
        state_.font = font;
    }
}

void Player::CreatePen(const Bytes& r)
{
    if (r.Size() < 28)
        return;
    const uint32_t style = r.U32(12);
    const int32_t width = r.I32(16);
    QPen pen = DefaultPen(ColorRef(r.U32(24)));
    pen.setStyle(PenStyle(style));
    // Widths of 0 or below keep the cosmetic one-pixel pen; larger widths are capped at
    // kMaxPenWidth.
    if (width > 0)
        pen.setWidthF(std::min<double>(width, kMaxPenWidth));
    StoreObject(r.U32(8), pen);
}

void Player::ExtCreatePen(const Bytes& r)
{
    if (r.Size() < 52)
        return;
    const uint32_t style = r.U32(28);
    const uint32_t width = r.U32(32);
    const uint32_t brushStyle = r.U32(36);
    QPen pen(ColorRef(r.U32(40)));
    pen.setStyle(brushStyle == 1 ? Qt::NoPen : PenStyle(style));
    // Pens without the geometric bit are always cosmetic, whatever width the record gives.
    const bool geometric = style & 0x00010000;
    pen.setWidthF(geometric && width > 0 ? std::min<double>(width, kMaxPenWidth) : 0.0);
    switch (style & 0x0F00) {
    case 0x0100: pen.setCapStyle(Qt::SquareCap); break;
    case 0x0200: pen.setCapStyle(Qt::FlatCap); break;
    default: pen.setCapStyle(Qt::RoundCap); break;
    }
    switch (style & 0xF000) {
    case 0x1000: pen.setJoinStyle(Qt::BevelJoin); break;
    case 0x2000: pen.setJoinStyle(Qt::MiterJoin); break;
    default: pen.setJoinStyle(Qt::RoundJoin); break;
    }
    const uint32_t kind = style & 0x0F;
    if (kind == 7) {  // PS_USERSTYLE: dash and gap lengths, in pen widths for Qt
        const uint64_t entries = std::min<uint64_t>(r.U32(48), 16);
        QList<qreal> pattern;
        // Qt counts dashes in pen widths, so lengths from the file are divided by the width, with
        // each entry at least 1. Example: 10, 5 for a 5-unit pen become 2, 1.
        const double unit = pen.widthF() > 0 ? pen.widthF() : 1.0;
        for (uint64_t i = 0; i < entries && r.Has(52 + i * 4, 4); ++i)
            pattern.append(std::max(1.0, r.U32(52 + i * 4) / unit));
        // Qt needs dash and gap pairs, so an odd list repeats its last entry.
        if (pattern.size() % 2 == 1)
            pattern.append(pattern.back());
        if (!pattern.isEmpty())
            pen.setDashPattern(pattern);
    } else if (kind == 8) {  // PS_ALTERNATE: every other pixel
        pen.setDashPattern({1, 1});
    }
    StoreObject(r.U32(8), pen);
}

void Player::CreateFont(const Bytes& r)
{
    // ihFont, then LOGFONTW: 28 bytes of numbers and a 32-character face name.
    if (r.Size() < 12 + 92)
        return;
    LogFont font;
    font.height = r.I32(12);
    font.escapement = r.I32(20);
    font.weight = r.I32(28);
    font.italic = r.U8(32) != 0;
    font.underline = r.U8(33) != 0;
    font.strikeOut = r.U8(34) != 0;
    font.charset = r.U8(35);
    std::u16string face;
    // The face holds up to 32 UTF-16 units and ends early at a zero.
    for (int i = 0; i < 32; ++i) {
        const char16_t c = r.U16(40 + 2 * i);
        if (c == 0)
            break;
        face.push_back(c);
    }
    font.face = QString::fromUtf16(face.data(), qsizetype(face.size()));
    StoreObject(r.U32(8), font);
}

void Player::CreatePatternBrush(const Bytes& r)
{
    if (r.Size() < 32)
        return;
    // Offsets and sizes are relative to the record. A slice that does not fit is empty, which
    // ReadDibInfo or DecodeDib then refuses.
    const std::optional<DibInfo> info = ReadDibInfo(Bytes(r.Slice(r.U32(16), r.U32(20))), r.U32(12));
    if (!info)
        return;
    const QImage image = DecodeDib(*info, Bytes(r.Slice(r.U32(24), r.U32(28))),
                                   QRect(0, 0, int(info->width), int(info->height)), false);
    if (image.isNull())
        return;
    Brush b;
    b.brush = QBrush(image);
    StoreObject(r.U32(8), b);
}

void Player::SetMapMode(uint32_t mode)
{
    // An out-of-range mode keeps the current one.
    if (mode < kMmText || mode > kMmAnisotropic)
        return;
    state_.mapMode = mode;
}

void Player::SetTransform(const Bytes& r, bool modify)
{
    if (r.Size() < (modify ? 36u : 32u))
        return;
    // The six XFORM floats in the order of QTransform's affine constructor: the 2 by 2 matrix,
    // then the translation.
    const QTransform x(r.F32(8), r.F32(12), r.F32(16), r.F32(20), r.F32(24), r.F32(28));
    QTransform next = state_.world;
    if (!modify) {
        next = x;
    } else {
        switch (r.U32(32)) {
        case 1: next = QTransform(); break;         // identity
        // Qt composes row vectors left to right, so x * world applies x first.
        case 2: next = x * state_.world; break;     // the new transform applies first
        case 3: next = state_.world * x; break;
        case 4: next = x; break;
        default: return;
        }
    }
    // A transform holding infinity or NaN is dropped, and the old one stays.
    if (Finite(next))
        state_.world = next;
}

void Player::SaveDc()
{
    if (saved_.size() < kMaxSavedStates)
        saved_.push_back(state_);
}

// A negative number counts back from the newest saved state; a positive one names it.
void Player::RestoreDc(int32_t which)
{
    const int64_t depth = int64_t(saved_.size());
    // Example: with 3 states saved, -1 restores the newest and leaves 2 saved; 1 restores the
    // oldest and leaves none.
    const int64_t keep = which < 0 ? depth + which : int64_t(which) - 1;
    if (keep < 0 || keep >= depth)
        return;
    state_ = saved_[size_t(keep)];
    saved_.resize(size_t(keep));
    // The restored clip must also be put into the painter.
    ApplyClip();
}

// ---- Text ------------------------------------------------------------------

QFont MakeFont(const LogFont& log, int pixelSize)
{
    QFont font;
    QStringList families;
    if (!log.face.isEmpty())
        families << log.face;
    // Japanese faces of Windows are replaced by the IPA font the program ships with.
    bool japanese = log.charset == kShiftJisCharset;
    // Any face with a non-ASCII character also gets the Japanese fallback.
    for (QChar c : log.face)
        japanese = japanese || c.unicode() > 0x7F;
    if (japanese)
        families << QStringLiteral("IPAPGothic");
    families << QStringLiteral("sans-serif");
    font.setFamilies(families);
    font.setPixelSize(pixelSize);
    // A weight of 0 or below means 400, and weights above 1000 are capped.
    const int weight = log.weight <= 0 ? 400 : std::min(log.weight, 1000);
    font.setWeight(QFont::Weight(weight));
    font.setItalic(log.italic);
    font.setUnderline(log.underline);
    font.setStrikeOut(log.strikeOut);
    return font;
}

// The font's em height in logical units: a negative height is the em itself,
// a positive one the cell height (ascent + descent).
double Player::FontEm(const QFont& reference, double refScale) const
{
    const int32_t height = state_.font.height;
    if (height < 0)
        return -double(height);
    // Height 0 asks for kDefaultFontPixels reference-device pixels, turned into logical units by
    // refScale, the device pixels per logical unit vertically.
    if (height == 0)
        return refScale > 0 ? kDefaultFontPixels / refScale : 0;
    const QFontMetricsF metrics(reference);
    // A positive height includes leading, so it is scaled by em over cell height measured on the
    // reference font. Example: a 256-pixel font with a 300-pixel cell turns height 30 into an em
    // of 25.6.
    return metrics.height() > 0 ? double(height) * reference.pixelSize() / metrics.height() : height;
}

// Qt's glyph cache crashes on glyphs stretched far out of shape, so text whose
// horizontal and vertical scales differ by more than this is not drawn.
bool StretchDrawable(double ratio)
{
    constexpr double kMaxStretch = 16;
    return ratio >= 1 / kMaxStretch && ratio <= kMaxStretch;
}

double Length(const QPointF& p)
{
    return std::hypot(p.x(), p.y());
}

void Player::TextOut(const Bytes& r, bool wide)
{
    // Text inside a path bracket is not added to the path.
    if (r.Size() < 76 || inPath_)
        return;
    // With update-current-position set, the text starts at the current position instead of the
    // record's reference point.
    const QPointF reference = (state_.textAlign & kTaUpdateCp) ? state_.current : PointL(r, 36);
    const uint64_t count = r.U32(44);
    const uint32_t offString = r.U32(48);
    const uint32_t options = r.U32(52);
    const bool hasRect = !(options & kEtoNoRect);
    const QRectF rect = hasRect ? RectL(r, 56) : QRectF();
    // With kEtoNoRect the rectangle is absent, so the dx offset is read where the rectangle would
    // begin.
    const uint32_t offDx = r.U32(hasRect ? 72 : 56);

    const std::string_view raw = r.Slice(offString, count * (wide ? 2 : 1));
    // A string that does not fit in the record draws nothing.
    if (raw.size() != count * (wide ? 2 : 1))
        return;
    QString text;
    if (wide) {
        std::u16string units;
        const Bytes chars(raw);
        for (uint64_t i = 0; i < count; ++i)
            units.push_back(char16_t(chars.U16(i * 2)));
        text = QString::fromUtf16(units.data(), qsizetype(units.size()));
    } else if (state_.font.charset == kShiftJisCharset) {
        QStringDecoder decoder("Shift_JIS");
        // Without a Shift_JIS decoder the bytes are shown as Latin-1.
        text = decoder.isValid() ? QString(decoder(QByteArrayView(raw.data(), qsizetype(raw.size()))))
                                 : QString::fromLatin1(raw.data(), qsizetype(raw.size()));
    } else {
        text = QString::fromLatin1(raw.data(), qsizetype(raw.size()));
    }
    // Advances per character (and per line with ETO_PDY), in logical units.
    const uint64_t dxStep = (options & kEtoPdy) ? 8 : 4;
    // Advances from the file are used only when all of them fit in the record and there is one per
    // decoded code unit; otherwise the font's advance is used.
    const bool hasDx = offDx != 0 && r.Has(offDx, count * dxStep) && text.size() == qsizetype(count);

    const QTransform toTarget = ToTarget();
    if (!Finite(toTarget))
        return;
    painter_.save();
    // The opaque rectangle is filled before the clip below is set, and the painter restore removes
    // that clip again.
    if ((options & kEtoOpaque) && hasRect)
        FillRectWith(rect, state_.bkColor);
    if ((options & kEtoClipped) && hasRect) {
        QPainterPath box;
        box.addRect(rect);
        painter_.setTransform(base_);
        painter_.setClipPath(toTarget.map(box).intersected(Everything()), Qt::IntersectClip);
    }

    // An upright frame at the reference point: x along the logical x axis, y a quarter
    // turn from it, so text is never drawn mirrored or upside down.
    const QPointF o = toTarget.map(reference);
    // u is the logical x unit in target space. The text frame takes its direction, with a y axis
    // at right angles of length lv.
    const QPointF u = toTarget.map(reference + QPointF(1, 0)) - o;
    const double lu = Length(u);
    const double lv = Length(toTarget.map(reference + QPointF(0, 1)) - o);
    const QTransform full = toTarget * base_;
    // The same unit lengths on the final painter, used for the limits in device pixels.
    const double luFull = Length(full.map(reference + QPointF(1, 0)) - full.map(reference));
    const double lvFull = Length(full.map(reference + QPointF(0, 1)) - full.map(reference));
    const QTransform toDevice = state_.world * PageToDevice();
    // Device pixels per logical unit vertically, without the frame mapping, for the default height
    // in FontEm.
    const double lvRef = Length(toDevice.map(reference + QPointF(0, 1)) - toDevice.map(reference));

    // Metrics are taken on a 256-pixel font to scale a positive height.
    const double em = textAllowed_ ? FontEm(MakeFont(state_.font, 256), lvRef) : 0;
    const double emDevice = em * lvFull;
    // Text is skipped when it would be under half a device pixel or above kMaxFontPixels, when an
    // axis collapses, or when the string holds glyph indexes.
    const bool drawable = textAllowed_ && !(options & kEtoGlyphIndex) && lu > 0 && lv > 0
        && std::isfinite(emDevice) && emDevice >= 0.5 && emDevice <= kMaxFontPixels
        && StretchDrawable(luFull / lvFull) && emDevice * luFull / lvFull <= kMaxFontPixels;
    double advance = 0;  // logical units
    if (drawable) {
        const int pixels = std::max(1, int(std::lround(emDevice)));
        // The font is rasterised at its device size and the frame scales font pixels back by k, so
        // glyphs are drawn at device resolution. Example: an em of 10 units at 2 pixels per unit
        // gives 20 pixels and k = 0.5.
        const double k = em / pixels;  // logical units per font pixel
        // u scaled by k is the x axis, and u turned a quarter turn and stretched to lv is the y
        // axis, so y never flips. Example: u (2, 0), lv 3 and k 1 give axes (2, 0) and (0, 3).
        const QTransform frame(u.x() * k, u.y() * k, -u.y() / lu * lv * k, u.x() / lu * lv * k, o.x(), o.y());
        QTransform rotation;
        // Escapement counts tenths of a degree counter-clockwise, while Qt turns clockwise on a
        // y-down device, hence the negation. Example: 900 makes text read upwards.
        rotation.rotate(-double(state_.font.escapement) / 10.0);   // INT_MIN has no int negation
        const QFont font = MakeFont(state_.font, pixels);
        const QFontMetricsF metrics(font);

        std::vector<double> steps;  // font pixels per code unit
        if (hasDx) {
            for (uint64_t i = 0; i < count; ++i) {
                // Dx values are logical units; dividing by k turns them into font pixels in the
                // text frame.
                steps.push_back(r.I32(offDx + i * dxStep) / k);
                advance += r.I32(offDx + i * dxStep);
            }
        } else {
            advance = metrics.horizontalAdvance(text) * k;
        }
        const double width = advance / k;
        double x = 0;
        // Center is tested by its whole mask first, so a value matching it never reaches the
        // right-alignment test.
        if ((state_.textAlign & kTaCenter) == kTaCenter)
            x = -width / 2;
        else if (state_.textAlign & kTaRight)
            x = -width;
        // Top alignment is the default: the baseline sits one ascent below the reference point.
        double baseline = metrics.ascent();
        if ((state_.textAlign & kTaBaseline) == kTaBaseline)
            baseline = 0;
        else if (state_.textAlign & kTaBottom)
            baseline = -metrics.descent();

        if (state_.bkMode == kOpaque) {
            QPainterPath cell;
            cell.addRect(QRectF(x, baseline - metrics.ascent(), width, metrics.ascent() + metrics.descent()));
            // The background cell spans the advance and the font's full height. It is filled
            // through the same frame, so it turns with the text.
            FillShape(cell, state_.bkColor, rotation * frame);
        }
        painter_.setTransform(rotation * frame * base_);
        painter_.setFont(font);
        painter_.setPen(state_.textColor);
        if (steps.empty()) {
            painter_.drawText(QPointF(x, baseline), text);
        } else {
            for (qsizetype i = 0; i < text.size(); ++i) {
                // A surrogate pair is one character and takes both advances.
                const qsizetype len = (text[i].isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
                painter_.drawText(QPointF(x, baseline), text.mid(i, len));
                for (qsizetype j = 0; j < len; ++j)
                    x += steps[size_t(i + j)];
                i += len - 1;
            }
        }
    }
    painter_.restore();

    // The current position moves by the logical advance, to the left for right-aligned text;
    // centred text leaves it in place. Text that was not drawn has advance 0.
    if (state_.textAlign & kTaUpdateCp) {
        if ((state_.textAlign & kTaCenter) == kTaCenter)
            return;
        state_.current.rx() += (state_.textAlign & kTaRight) ? -advance : advance;
    }
}

// ---- Bitmaps ---------------------------------------------------------------

void Player::DrawBitmap(const Bytes& r, Blit blit)
{
    const QTransform toTarget = ToTarget();
    // Bitmaps are not recorded into path brackets.
    if (inPath_ || !Finite(toTarget))
        return;
    QRectF dest = blit.dest;
    const bool flipDestX = dest.width() < 0, flipDestY = dest.height() < 0;
    dest = dest.normalized();

    if (blit.cbBmi == 0) {  // no source: a pattern or constant fill
        QBrush fill;
        // Only pattern copy, blackness and whiteness are painted; any other raster operation
        // without a source draws nothing.
        if (blit.rop == kPatCopy)
            fill = state_.brush.brush;
        else if (blit.rop == kBlackness)
            fill = QBrush(Qt::black);
        else if (blit.rop == kWhiteness)
            fill = QBrush(Qt::white);
        if (fill.style() != Qt::NoBrush)
            FillRectWith(dest, fill);
        return;
    }
    const std::optional<DibInfo> info = ReadDibInfo(Bytes(r.Slice(blit.offBmi, blit.cbBmi)), blit.usage);
    if (!info)
        return;

    // The source rectangle, upright and clipped to the bitmap.
    int64_t sx = blit.sx, sy = blit.sy, sw = blit.sw, sh = blit.sh;
    bool flipX = flipDestX, flipY = flipDestY;
    // A negative source size is folded into the origin and toggles the flip, so flips in both
    // source and destination cancel.
    if (sw < 0) { sx += sw; sw = -sw; flipX = !flipX; }
    if (sh < 0) { sy += sh; sh = -sh; flipY = !flipY; }
    if (sw == 0 || sh == 0)
        return;
    if (blit.bottomUpOrigin && !info->topDown)
        sy = info->height - sy - sh;
    const int64_t left = std::max<int64_t>(sx, 0), top = std::max<int64_t>(sy, 0);
    const int64_t right = std::min<int64_t>(sx + sw, info->width), bottom = std::min<int64_t>(sy + sh, info->height);
    if (right <= left || bottom <= top)
        return;
    const QRect area(int(left), int(top), int(right - left), int(bottom - top));
    QImage image = DecodeDib(*info, Bytes(r.Slice(blit.offBits, blit.cbBits)), area, blit.alpha);
    if (image.isNull())
        return;

    // The part of the destination that the clipped source covers.
    double f0 = double(left - sx) / sw, f1 = double(right - sx) / sw;
    double g0 = double(top - sy) / sh, g1 = double(bottom - sy) / sh;
    // Under a horizontal flip the kept fraction is mirrored within the destination.
    if (flipX) std::tie(f0, f1) = std::pair(1 - f1, 1 - f0);
    if (flipY) std::tie(g0, g1) = std::pair(1 - g1, 1 - g0);
    const QRectF part(dest.left() + f0 * dest.width(), dest.top() + g0 * dest.height(),
                      (f1 - f0) * dest.width(), (g1 - g0) * dest.height());
    if (flipX || flipY)
        image = image.mirrored(flipX, flipY);
    if (blit.rop == kNotSrcCopy)
        image.invertPixels();

    // SRCCOPY and unknown raster operations paint normally; AND, OR and XOR map to Qt's raster
    // ops.
    QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
    if (blit.rop == kSrcAnd)
        mode = QPainter::RasterOp_SourceAndDestination;
    else if (blit.rop == kSrcPaint)
        mode = QPainter::RasterOp_SourceOrDestination;
    else if (blit.rop == kSrcInvert)
        mode = QPainter::RasterOp_SourceXorDestination;
    painter_.save();
    painter_.setTransform(toTarget * base_);
    painter_.setCompositionMode(mode);
    // Constant opacity from AlphaBlend, and 1 for every other record.
    painter_.setOpacity(blit.opacity);
    painter_.drawImage(part, image);
    painter_.restore();
}

}  // namespace

bool IsEmf(std::string_view data)
{
    const Bytes file(data);
    // Only the record type and signature are checked, which needs 44 bytes; ReadHeader makes the
    // full check.
    return file.Has(0, 44) && file.U32(0) == kHeader && file.U32(40) == kEmfSignature;
}

std::optional<QSize> EmfPictureSize(std::string_view data)
{
    const std::optional<Header> header = ReadHeader(Bytes(data));
    if (!header)
        return std::nullopt;
    return PictureSize(*header);
}

QImage RenderEmf(std::string_view data)
{
    const std::optional<Header> header = ReadHeader(Bytes(data));
    const std::optional<QSize> size = header ? PictureSize(*header) : std::nullopt;
    // An unreadable header or unusable area throws rather than returning an empty image.
    if (!size)
        throw Exception(kEmfInvalidMessage);
    QImage image(*size, QImage::Format_RGB32);
    if (image.isNull())
        throw Exception(kEmfNoMemoryMessage);
    // The playback paints over this white background.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing
                           | QPainter::SmoothPixmapTransform);
    PlayEmf(data, painter, QRectF(QPointF(0, 0), QSizeF(*size)));
    return image;
}

void PlayEmf(std::string_view data, QPainter& painter, const QRectF& target)
{
    const Bytes file(data);
    const std::optional<Header> header = ReadHeader(file);
    // Bad input or an inactive painter returns without drawing, so a caller painting a larger
    // scene carries on.
    if (!header || !PictureArea(*header) || target.isEmpty() || !painter.isActive())
        return;
    Player player(*header, painter, target);
    player.Play(file);
}
