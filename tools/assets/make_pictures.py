#!/usr/bin/python3
"""Draws the program's pictures (UI/Images/): icons, buttons, the colour wheel, scene pictures,
backgrounds and the splash. Every picture is drawn here from simple shapes; nothing is copied.

Each PNG is written at its design size and, where screens show it on high-density screens, as a
twin twice as large whose name ends in "@2x" (Qt picks the twin by itself). Shapes are drawn four
times larger than needed and scaled down, which smooths their edges.

Usage: make_pictures.py [output folder]   (default: UI/Images of this repository)
       make_pictures.py --desktop-icons [folder]   (the menu entry's icons in the hicolor theme's
       layout; default: packaging/linux/icons of this repository)
Needs python3-pil (Debian).
"""
import colorsys
import math
import os
import sys

from PIL import Image, ImageDraw, ImageFilter

SUPERSAMPLE = 4
WHITE = (255, 255, 255, 255)
GREEN = (123, 204, 0, 255)
RED = (230, 53, 53, 255)
ORANGE = (255, 149, 20, 255)
BLUE = (51, 127, 191, 255)
BRAND = (255, 176, 46, 255)


class Canvas:
    """A square-unit drawing surface: coordinates are given in design pixels of the 1x picture."""

    def __init__(self, width, height, scale, background=(0, 0, 0, 0)):
        self.factor = scale * SUPERSAMPLE
        self.size = (width * scale, height * scale)
        self.image = Image.new("RGBA", (width * self.factor, height * self.factor), background)
        self.draw = ImageDraw.Draw(self.image)

    def p(self, *values):
        return [v * self.factor for v in values]

    def line(self, points, width, color=WHITE):
        scaled = [(x * self.factor, y * self.factor) for x, y in points]
        self.draw.line(scaled, fill=color, width=max(1, int(width * self.factor)), joint="curve")
        radius = width * self.factor / 2
        for x, y in (scaled[0], scaled[-1]):
            self.draw.ellipse([x - radius, y - radius, x + radius, y + radius], fill=color)

    def circle(self, cx, cy, r, fill=None, outline=None, width=1):
        self.draw.ellipse(self.p(cx - r, cy - r, cx + r, cy + r), fill=fill, outline=outline,
                          width=max(1, int(width * self.factor)) if outline else 0)

    def rect(self, x0, y0, x1, y1, radius=0, fill=None, outline=None, width=1):
        self.draw.rounded_rectangle(self.p(x0, y0, x1, y1), radius=radius * self.factor, fill=fill,
                                    outline=outline, width=max(1, int(width * self.factor)) if outline else 0)

    def polygon(self, points, fill=WHITE):
        self.draw.polygon([(x * self.factor, y * self.factor) for x, y in points], fill=fill)

    def arc(self, cx, cy, r, start, end, width, color=WHITE):
        self.draw.arc(self.p(cx - r, cy - r, cx + r, cy + r), start, end, fill=color,
                      width=max(1, int(width * self.factor)))

    def lay_over(self, other):
        """Lays another canvas of the same size over this one. Shapes drawn on one canvas replace
        the pixels below them (which lets a transparent shape cut a hole), so translucent shapes
        that must blend with an opaque ground are drawn on a canvas of their own and laid over."""
        self.image.alpha_composite(other.image)

    def result(self):
        return self.image.resize(self.size, Image.LANCZOS)


def gradient(width, height, stops, angle=0.0):
    """A linear gradient through the colour stops [(position, (r, g, b))], at angle degrees."""
    image = Image.new("RGB", (width, height))
    pixels = image.load()
    dx, dy = math.cos(math.radians(angle)), math.sin(math.radians(angle))
    extent = abs(dx) * width + abs(dy) * height
    origin = (0 if dx >= 0 else width) * dx + (0 if dy >= 0 else height) * dy
    for y in range(height):
        for x in range(width):
            t = ((x * dx + y * dy) - origin) / extent
            t = min(max(t, 0.0), 1.0)
            for (p0, c0), (p1, c1) in zip(stops, stops[1:]):
                if t <= p1:
                    f = 0.0 if p1 == p0 else (t - p0) / (p1 - p0)
                    pixels[x, y] = tuple(int(a + (b - a) * f) for a, b in zip(c0, c1))
                    break
            else:
                pixels[x, y] = stops[-1][1]
    return image


# ---- Icons --------------------------------------------------------------------------------------
# Each drawer takes a canvas and the design size and draws white (or given) strokes.

def draw_logo(c, w, h, color=BRAND):
    """The maker's mark of this program: a rounded drop with three light rays."""
    cx = w / 2
    c.polygon([(cx, h * 0.05), (w * 0.86, h * 0.58), (w * 0.14, h * 0.58)], fill=color)
    c.circle(cx, h * 0.62, w * 0.36, fill=color)
    c.circle(cx, h * 0.62, w * 0.16, fill=(16, 16, 16, 255))


def draw_app_icon(c, s):
    """The program's icon: the mark on a dark rounded square."""
    c.rect(0, 0, s, s, radius=s * 7 / 32, fill=(28, 28, 28, 255))
    draw_logo(c, s, s)


DESKTOP_ICON_SIZES = (16, 24, 32, 48, 64, 128, 256, 512)
DESKTOP_ICON_NAME = "com.dravlen.Corvane.png"


def write_desktop_icons(root):
    """The program's icon at the sizes of the hicolor theme, each drawn at its own size."""
    out = Writer(root)
    for size in DESKTOP_ICON_SIZES:
        out.icon(f"hicolor/{size}x{size}/apps/{DESKTOP_ICON_NAME}", size, size,
                 lambda c, s=size: draw_app_icon(c, s), twin=False)
    return out.count


def draw_bulb(c, s, color=WHITE, lit=False, width=None):
    width = width or s / 14
    if lit:
        c.circle(s / 2, s * 0.4, s * 0.26, fill=color)
    else:
        c.circle(s / 2, s * 0.4, s * 0.26, outline=color, width=width)
    c.rect(s * 0.38, s * 0.66, s * 0.62, s * 0.74, radius=s * 0.03, fill=color)
    c.rect(s * 0.41, s * 0.78, s * 0.59, s * 0.84, radius=s * 0.03, fill=color)


def icon_scenes(c, s, color):
    c.rect(s * 0.18, s * 0.18, s * 0.47, s * 0.47, radius=s * 0.06, fill=color)
    c.rect(s * 0.53, s * 0.18, s * 0.82, s * 0.47, radius=s * 0.06, outline=color, width=s / 16)
    c.rect(s * 0.18, s * 0.53, s * 0.47, s * 0.82, radius=s * 0.06, outline=color, width=s / 16)
    c.rect(s * 0.53, s * 0.53, s * 0.82, s * 0.82, radius=s * 0.06, fill=color)


def icon_games(c, s, color):
    c.rect(s * 0.1, s * 0.32, s * 0.9, s * 0.72, radius=s * 0.2, outline=color, width=s / 16)
    c.line([(s * 0.26, s * 0.52), (s * 0.42, s * 0.52)], s / 16, color)
    c.line([(s * 0.34, s * 0.44), (s * 0.34, s * 0.6)], s / 16, color)
    c.circle(s * 0.64, s * 0.47, s * 0.045, fill=color)
    c.circle(s * 0.74, s * 0.57, s * 0.045, fill=color)


def icon_audio(c, s, color):
    c.line([(s * 0.38, s * 0.72), (s * 0.38, s * 0.22), (s * 0.78, s * 0.14), (s * 0.78, s * 0.64)], s / 16, color)
    c.circle(s * 0.3, s * 0.72, s * 0.1, fill=color)
    c.circle(s * 0.7, s * 0.64, s * 0.1, fill=color)


def icon_video(c, s, color):
    c.rect(s * 0.1, s * 0.26, s * 0.66, s * 0.74, radius=s * 0.08, outline=color, width=s / 16)
    c.polygon([(s * 0.7, s * 0.5), (s * 0.9, s * 0.32), (s * 0.9, s * 0.68)], fill=color)


def icon_wave(c, w, h, periods, sharp=False):
    """An intensity icon: a wave as wide and as high as the picture, flat for the subtlest."""
    stroke = 2.0
    amplitude = (h - stroke) / 2
    points = []
    steps = 96
    for k in range(steps + 1):
        x = stroke / 2 + (w - stroke) * k / steps
        phase = periods * k / steps
        if sharp:
            value = 1 - 4 * abs((phase % 1) - 0.5)  # triangle wave
        else:
            value = math.sin(phase * 2 * math.pi)
        points.append((x, h / 2 - value * amplitude))
    c.line(points, stroke)


def icon_warning(c, s, color=ORANGE):
    c.polygon([(s / 2, s * 0.08), (s * 0.95, s * 0.88), (s * 0.05, s * 0.88)], fill=color)
    c.line([(s / 2, s * 0.36), (s / 2, s * 0.6)], s / 10, WHITE)
    c.circle(s / 2, s * 0.74, s * 0.055, fill=WHITE)


def icon_error(c, s):
    c.circle(s / 2, s / 2, s * 0.45, fill=RED)
    c.line([(s * 0.34, s * 0.34), (s * 0.66, s * 0.66)], s / 10)
    c.line([(s * 0.66, s * 0.34), (s * 0.34, s * 0.66)], s / 10)


def icon_info(c, s):
    c.circle(s / 2, s / 2, s * 0.45, fill=BLUE)
    c.circle(s / 2, s * 0.3, s * 0.06, fill=WHITE)
    c.line([(s / 2, s * 0.45), (s / 2, s * 0.72)], s / 10)


def icon_confirm(c, s, color=GREEN):
    c.circle(s / 2, s / 2, s * 0.45, fill=color)
    c.line([(s * 0.3, s * 0.52), (s * 0.44, s * 0.66), (s * 0.7, s * 0.38)], s / 10)


def icon_cross(c, s, color=WHITE, weight=9):
    c.line([(s * 0.28, s * 0.28), (s * 0.72, s * 0.72)], s / weight, color)
    c.line([(s * 0.72, s * 0.28), (s * 0.28, s * 0.72)], s / weight, color)


def icon_plus(c, s, color=WHITE):
    c.line([(s / 2, s * 0.22), (s / 2, s * 0.78)], s / 9, color)
    c.line([(s * 0.22, s / 2), (s * 0.78, s / 2)], s / 9, color)


def icon_bridge(c, s, color=WHITE):
    c.rect(s * 0.14, s * 0.14, s * 0.86, s * 0.86, radius=s * 0.22, outline=color, width=s / 14)
    c.circle(s / 2, s / 2, s * 0.13, fill=color)


def icon_clock(c, s, color=WHITE):
    c.circle(s / 2, s / 2, s * 0.38, outline=color, width=s / 14)
    c.line([(s / 2, s * 0.3), (s / 2, s / 2), (s * 0.66, s * 0.6)], s / 14, color)


def icon_micro(c, s, color=WHITE):
    c.rect(s * 0.38, s * 0.14, s * 0.62, s * 0.58, radius=s * 0.12, fill=color)
    c.arc(s / 2, s * 0.44, s * 0.22, 0, 180, s / 16, color)
    c.line([(s / 2, s * 0.66), (s / 2, s * 0.84)], s / 16, color)
    c.line([(s * 0.36, s * 0.84), (s * 0.64, s * 0.84)], s / 16, color)


def icon_speaker(c, s, color=WHITE):
    c.polygon([(s * 0.14, s * 0.38), (s * 0.3, s * 0.38), (s * 0.5, s * 0.2), (s * 0.5, s * 0.8),
               (s * 0.3, s * 0.62), (s * 0.14, s * 0.62)], fill=color)
    c.arc(s * 0.5, s / 2, s * 0.16, -50, 50, s / 16, color)
    c.arc(s * 0.5, s / 2, s * 0.3, -50, 50, s / 16, color)


def icon_wifi(c, s, color=WHITE):
    for r in (0.2, 0.38, 0.56):
        c.arc(s / 2, s * 0.82, s * r, 225, 315, s / 11, color)
    c.circle(s / 2, s * 0.8, s * 0.07, fill=color)


def icon_network(c, s, color=WHITE):
    c.rect(s * 0.36, s * 0.1, s * 0.64, s * 0.34, radius=s * 0.04, outline=color, width=s / 12)
    c.line([(s / 2, s * 0.34), (s / 2, s * 0.56)], s / 12, color)
    c.line([(s * 0.2, s * 0.66), (s * 0.2, s * 0.56), (s * 0.8, s * 0.56), (s * 0.8, s * 0.66)], s / 12, color)
    c.rect(s * 0.08, s * 0.66, s * 0.32, s * 0.9, radius=s * 0.04, outline=color, width=s / 12)
    c.rect(s * 0.68, s * 0.66, s * 0.92, s * 0.9, radius=s * 0.04, outline=color, width=s / 12)


def icon_gear(c, s, color=WHITE):
    for k in range(8):
        a = k * math.pi / 4
        c.line([(s / 2 + math.cos(a) * s * 0.22, s / 2 + math.sin(a) * s * 0.22),
                (s / 2 + math.cos(a) * s * 0.38, s / 2 + math.sin(a) * s * 0.38)], s / 8, color)
    c.circle(s / 2, s / 2, s * 0.27, fill=color)
    c.circle(s / 2, s / 2, s * 0.11, fill=(0, 0, 0, 0))


def icon_display(c, s, color=WHITE):
    c.rect(s * 0.1, s * 0.18, s * 0.9, s * 0.68, radius=s * 0.05, outline=color, width=s / 14)
    c.line([(s / 2, s * 0.68), (s / 2, s * 0.8)], s / 14, color)
    c.line([(s * 0.32, s * 0.82), (s * 0.68, s * 0.82)], s / 14, color)


def icon_keyboard(c, s, color=WHITE):
    c.rect(s * 0.08, s * 0.26, s * 0.92, s * 0.74, radius=s * 0.07, outline=color, width=s / 14)
    for row, y in enumerate((0.4, 0.52)):
        for k in range(5):
            c.rect(s * (0.2 + k * 0.13), s * y, s * (0.26 + k * 0.13), s * (y + 0.06), fill=color)
    c.line([(s * 0.3, s * 0.64), (s * 0.7, s * 0.64)], s / 14, color)


def icon_update(c, s, color=WHITE):
    c.arc(s / 2, s / 2, s * 0.32, 200, 500, s / 12, color)
    c.polygon([(s * 0.2, s * 0.24), (s * 0.38, s * 0.42), (s * 0.16, s * 0.46)], fill=color)


def icon_about(c, s, color=WHITE):
    c.circle(s / 2, s / 2, s * 0.38, outline=color, width=s / 14)
    c.circle(s / 2, s * 0.32, s * 0.05, fill=color)
    c.line([(s / 2, s * 0.45), (s / 2, s * 0.68)], s / 12, color)


def icon_messaging(c, s, color=WHITE):
    c.rect(s * 0.12, s * 0.2, s * 0.88, s * 0.68, radius=s * 0.12, outline=color, width=s / 14)
    c.polygon([(s * 0.3, s * 0.66), (s * 0.46, s * 0.66), (s * 0.28, s * 0.84)], fill=color)


def icon_feedback(c, s, color=WHITE):
    star(c, s / 2, s / 2, s * 0.4, color)


def icon_devmode(c, s, color=WHITE):
    c.line([(s * 0.36, s * 0.3), (s * 0.16, s / 2), (s * 0.36, s * 0.7)], s / 12, color)
    c.line([(s * 0.64, s * 0.3), (s * 0.84, s / 2), (s * 0.64, s * 0.7)], s / 12, color)
    c.line([(s * 0.56, s * 0.24), (s * 0.44, s * 0.76)], s / 12, color)


def icon_areas(c, s, color=WHITE):
    c.rect(s * 0.2, s * 0.5, s * 0.8, s * 0.82, radius=s * 0.06, outline=color, width=s / 14)
    for x in (0.28, 0.5, 0.72):
        c.circle(s * x, s * 0.3, s * 0.08, fill=color)


def star(c, cx, cy, r, color=WHITE):
    points = []
    for k in range(10):
        radius = r if k % 2 == 0 else r * 0.45
        a = -math.pi / 2 + k * math.pi / 5
        points.append((cx + math.cos(a) * radius, cy + math.sin(a) * radius))
    c.polygon(points, fill=color)


def icon_open(c, s, color=WHITE):
    c.line([(s * 0.28, s * 0.4), (s / 2, s * 0.62), (s * 0.72, s * 0.4)], s / 9, color)


def icon_back(c, s):
    c.circle(s / 2, s / 2, s * 0.48, fill=(255, 255, 255, 40))
    c.line([(s * 0.56, s * 0.3), (s * 0.38, s / 2), (s * 0.56, s * 0.7)], s / 12)


def icon_checkmark(c, s, color=WHITE):
    c.line([(s * 0.2, s * 0.52), (s * 0.42, s * 0.74), (s * 0.8, s * 0.3)], s / 8, color)


def icon_loader(c, s):
    for k in range(12):
        alpha = int(255 * (k + 1) / 12)
        a = k * math.pi / 6
        c.line([(s / 2 + math.cos(a) * s * 0.26, s / 2 + math.sin(a) * s * 0.26),
                (s / 2 + math.cos(a) * s * 0.42, s / 2 + math.sin(a) * s * 0.42)], s / 10, (255, 255, 255, alpha))


def icon_edit(c, s, color=WHITE):
    c.circle(s / 2, s / 2, s * 0.48, fill=(0, 0, 0, 150))
    c.line([(s * 0.3, s * 0.7), (s * 0.68, s * 0.32)], s / 8, color)
    c.polygon([(s * 0.24, s * 0.76), (s * 0.27, s * 0.63), (s * 0.37, s * 0.73)], fill=color)


def icon_delete(c, s, color=WHITE):
    # The dark disc of the edit badge: the white bin alone vanishes on the badge's white circle.
    c.circle(s / 2, s / 2, s * 0.48, fill=(0, 0, 0, 150))
    c.line([(s * 0.22, s * 0.28), (s * 0.78, s * 0.28)], s / 12, color)
    c.line([(s * 0.4, s * 0.28), (s * 0.42, s * 0.18), (s * 0.58, s * 0.18), (s * 0.6, s * 0.28)], s / 14, color)
    c.polygon([(s * 0.28, s * 0.34), (s * 0.72, s * 0.34), (s * 0.68, s * 0.84), (s * 0.32, s * 0.84)], fill=color)


def icon_play(c, s, color=WHITE):
    c.polygon([(s * 0.3, s * 0.2), (s * 0.8, s / 2), (s * 0.3, s * 0.8)], fill=color)


def icon_stop(c, s, color=WHITE):
    c.rect(s * 0.25, s * 0.25, s * 0.75, s * 0.75, radius=s * 0.06, fill=color)


def icon_tip(c, s):
    c.polygon([(0, 0), (s, 0), (s / 2, s * 0.6)], fill=WHITE)


def icon_scale(c, s, color=(255, 255, 255, 128)):
    for k in (0.35, 0.65, 0.95):
        c.line([(s * k, s * 0.95), (s * 0.95, s * k)], s / 12, color)


def icon_star_rating(c, s):
    star(c, s / 2, s / 2, s * 0.46)


# ---- Larger pictures ----------------------------------------------------------------------------

def colour_wheel(size):
    """Hue around the circle (red at the right, turning clockwise as y grows downwards), saturation
    growing from white at the centre to the full colour at the rim; outside the disc transparent.
    The scene card controller reads colours from this picture, so it is computed per pixel."""
    image = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    pixels = image.load()
    centre = (size - 1) / 2
    radius = size / 2
    for y in range(size):
        for x in range(size):
            dx, dy = x - centre, y - centre
            distance = math.hypot(dx, dy)
            if distance > radius:
                continue
            hue = (math.atan2(dy, dx) / (2 * math.pi)) % 1.0
            saturation = min(distance / (radius - 1), 1.0)
            r, g, b = colorsys.hsv_to_rgb(hue, saturation, 1.0)
            edge = min(1.0, radius - distance)  # smooth rim, one pixel wide
            pixels[x, y] = (round(r * 255), round(g * 255), round(b * 255), round(255 * edge))
    return image


def droplet(c, w, h, fill=WHITE, outline=None):
    cx = w / 2
    r = w * 0.42
    cy = r + w * 0.06
    c.polygon([(cx - r * 0.7, cy + r * 0.7), (cx, h - 1), (cx + r * 0.7, cy + r * 0.7)], fill=outline or fill)
    c.circle(cx, cy, r, fill=outline or fill)
    if outline:
        inner = r * 0.74
        c.circle(cx, cy, inner, fill=fill)


def nine_patch(w, h, radius, colour):
    c = Canvas(w, h, 1)
    c.rect(0, 0, w, h, radius=radius, fill=colour)
    return c


def scene_colours(name):
    table = {
        "daylight": [(255, 241, 214), (255, 249, 238)],
        "eveningGlow": [(255, 196, 122), (255, 226, 189)],
        "reading": [(255, 224, 176), (255, 240, 216)],
        "freshMorning": [(220, 233, 255), (238, 244, 255)],
        "sunsetBay": [(255, 126, 61), (194, 64, 122)],
        "forestWalk": [(47, 125, 58), (143, 191, 74), (217, 195, 106)],
        "northernSky": [(31, 181, 168), (91, 63, 201)],
        "ember": [(179, 32, 14), (255, 106, 0), (255, 179, 71)],
        "deepOcean": [(10, 42, 107), (26, 143, 184)],
        "lavenderField": [(93, 58, 142), (155, 111, 209), (224, 176, 232)],
    }
    return table[name]


def stops_of(colours):
    n = len(colours)
    return [(i / (n - 1), colour) for i, colour in enumerate(colours)]


def round_picture(image, size):
    mask = Canvas(size, size, 1)
    mask.circle(size / 2, size / 2, size / 2, fill=WHITE)
    picture = image.resize((size, size), Image.LANCZOS).convert("RGBA")
    picture.putalpha(mask.result().split()[3])
    return picture


# ---- Light models ------------------------------------------------------------------------------
# Each drawer draws one light model on a 48 x 48 canvas: `body(points)` draws a closed shape
# (filled when lit, outlined when not) and `stroke(points)` an open line.

def light_bulb(body, stroke, c, color, width):
    # Outlines of circles lie inside their bounds: widen the bounds by half the line.
    c.circle(24, 19, 12 + width / 2, fill=color if body.lit else None, outline=color, width=width)
    stroke([(19, 34), (29, 34)])
    stroke([(20, 39), (28, 39)])


def light_spot(body, stroke, c, color, width):
    body([(11, 8), (37, 8), (30, 30), (18, 30)])
    stroke([(20, 33), (20, 41)])
    stroke([(28, 33), (28, 41)])


def light_strip(body, stroke, c, color, width):
    stroke([(6, 34), (14, 18), (22, 34), (30, 18), (38, 34), (43, 24)])
    for x, y in ((14, 18), (30, 18)):
        c.circle(x, y, 3, fill=color)


def light_playbar(body, stroke, c, color, width):
    body([(18, 6), (30, 6), (30, 36), (18, 36)])
    stroke([(14, 41), (34, 41)])


def light_table_lamp(body, stroke, c, color, width):
    body([(19, 7), (29, 7), (35, 22), (13, 22)])
    stroke([(24, 22), (24, 38)])
    stroke([(15, 41), (33, 41)])


def light_floor_lamp(body, stroke, c, color, width):
    body([(20, 3), (28, 3), (32, 14), (16, 14)])
    stroke([(24, 14), (24, 42)])
    stroke([(17, 44), (31, 44)])


LIGHT_MODELS = {"bulb": light_bulb, "spot": light_spot, "strip": light_strip, "playbar": light_playbar,
                "lamp": light_table_lamp, "floorlamp": light_floor_lamp}


def light_icon(c, drawer, lit):
    """Draws a light model: lit in white over a dark rim, or unlit as a grey outline."""
    passes = [((0, 0, 0, 110), 6.5), (WHITE, 3.5)] if lit else [((170, 170, 170, 255), 2.5)]
    for color, width in passes:
        def body(points, color=color, width=width):
            if lit:
                c.polygon(points, fill=color)
            c.line(points + [points[0]], width, color)

        def stroke(points, color=color, width=width):
            c.line(points, width, color)

        body.lit = lit
        drawer(body, stroke, c, color, width)


# ---- Catalogue of pictures ----------------------------------------------------------------------

class Writer:
    def __init__(self, root):
        self.root = root
        self.count = 0

    def save(self, path, image, quality=None):
        full = os.path.join(self.root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        if path.endswith(".jpg"):
            image.convert("RGB").save(full, quality=quality or 88, optimize=True)
        else:
            image.save(full, optimize=True)
        self.count += 1

    def icon(self, path, w, h, drawer, twin=True):
        """Writes the picture at 1x and, with twin, at 2x, drawing both from the same drawer."""
        for scale in ((1, 2) if twin else (1,)):
            c = Canvas(w, h, scale)
            drawer(c)
            name = path if scale == 1 else path.replace(".png", "@2x.png")
            self.save(name, c.result())


def write_all(root):
    out = Writer(root)
    # Window, tray and program icons.
    out.icon("Tarvo_TrayIcon.png", 22, 22, lambda c: draw_logo(c, 22, 22))
    out.icon("Tarvo_TrayIcon_Mac.png", 22, 22, lambda c: draw_logo(c, 22, 22, (0, 0, 0, 255)))
    out.icon("Tarvo_TrayIcon_Windows.png", 22, 22, lambda c: draw_logo(c, 22, 22, WHITE))

    def tray_with_badge(colour):
        def draw(c):
            draw_logo(c, 22, 22)
            c.circle(16.5, 16.5, 5, fill=colour)
            c.line([(16.5, 13.8), (16.5, 16.8)], 1.6)
            c.circle(16.5, 19, 0.9, fill=WHITE)
        return draw
    out.icon("Tarvo_TrayIcon_Warning.png", 22, 22, tray_with_badge(ORANGE))
    out.icon("Tarvo_TrayIcon_Error.png", 22, 22, tray_with_badge(RED))

    out.icon("CheckForUpdateAppIcon.png", 32, 32, lambda c: draw_app_icon(c, 32))
    out.icon("ico_scale.png", 12, 12, lambda c: icon_scale(c, 12))
    mac_symbols = {"Close": lambda c: icon_cross(c, 12, (77, 0, 0, 255), 6),
                   "Minimise": lambda c: c.line([(3, 6), (9, 6)], 1.6, (90, 50, 0, 255)),
                   "FullScreen": lambda c: (c.polygon([(3, 3), (7.5, 3), (3, 7.5)], (0, 80, 0, 255)),
                                            c.polygon([(9, 9), (4.5, 9), (9, 4.5)], (0, 80, 0, 255)))}
    for name, drawer in mac_symbols.items():
        out.icon(f"UI_BTN_MAC_{name}.png", 12, 12, drawer)
    pc_symbols = {"Close": lambda c: icon_cross(c, 16, WHITE, 14),
                  "Minimise": lambda c: c.line([(4, 8), (12, 8)], 1.2),
                  "Maximise": lambda c: c.rect(4, 4, 12, 12, outline=WHITE, width=1.2),
                  "Restore": lambda c: (c.rect(4, 6, 10, 12, outline=WHITE, width=1.2),
                                        c.line([(6, 4), (12, 4), (12, 10)], 1.2))}
    for name, drawer in pc_symbols.items():
        out.icon(f"UI_BTN_PC_{name}.png", 16, 16, drawer, twin=False)

    # Main menu.
    d = "DailyUI/"
    # Mode icons: white for dark grounds; the "_on" variant dark, for the white face of a checked
    # mode button and for the area card on a white plate.
    dark = (16, 16, 16, 255)
    for name, drawer in {"scenes": icon_scenes, "games": icon_games, "audio": icon_audio, "video": icon_video}.items():
        out.icon(d + f"ICO_{name}.png", 32, 32, lambda c, f=drawer: f(c, 32, WHITE))
        out.icon(d + f"ICO_{name}_on.png", 32, 32, lambda c, f=drawer: f(c, 32, dark))
    for name, (w, h, periods, sharp) in {"subtle": (24, 4, 0, False), "moderate": (24, 10, 2, False),
                                         "high": (24, 20, 2, False), "intense": (30, 20, 3, True)}.items():
        out.icon(d + f"ICO_{name}.png", w, h, lambda c, w=w, h=h, p=periods, x=sharp: icon_wave(c, w, h, p, x))
    out.icon(d + "ICO_warning.png", 24, 24, lambda c: icon_warning(c, 24))
    out.icon(d + "ICO_error.png", 24, 24, lambda c: icon_error(c, 24))
    out.icon(d + "ICO_info.png", 24, 24, lambda c: icon_info(c, 24))
    out.icon(d + "ICO_confirm.png", 24, 24, lambda c: icon_confirm(c, 24))
    out.icon(d + "ICO_close.png", 24, 24, lambda c: icon_cross(c, 24))
    out.icon(d + "ICO_cross.png", 24, 24, lambda c: icon_plus(c, 24))
    out.icon(d + "ICO_bridge.png", 24, 24, lambda c: icon_bridge(c, 24))
    out.icon(d + "ICO_last_used.png", 24, 24, lambda c: icon_clock(c, 24))
    out.icon(d + "ICO_micro.png", 24, 24, lambda c: icon_micro(c, 24))
    out.icon(d + "ICO_speaker.png", 24, 24, lambda c: icon_speaker(c, 24))
    out.icon(d + "BTN_settings.png", 100, 40, lambda c: c.rect(0, 0, 100, 40, radius=20, fill=(255, 255, 255, 26)))
    out.icon(d + "IMG_edit.png", 24, 24, lambda c: icon_edit(c, 24))
    out.icon(d + "IMG_delete.png", 24, 24, lambda c: icon_delete(c, 24))
    out.icon(d + "IMG_play.png", 24, 24, lambda c: icon_play(c, 24))
    out.icon(d + "IMG_stop.png", 24, 24, lambda c: icon_stop(c, 24))
    out.icon(d + "IMG_tip.png", 16, 10, lambda c: icon_tip(c, 16), twin=False)
    out.icon(d + "IMG_droplet.png", 22, 26, lambda c: droplet(c, 22, 26, WHITE, (0, 0, 0, 255)), twin=False)
    out.icon(d + "IMG_dropletFull.png", 44, 52, lambda c: droplet(c, 44, 52, (0, 0, 0, 0), WHITE))
    out.icon(d + "IMG_dropletFullMask.png", 44, 52, lambda c: droplet(c, 44, 52, WHITE))
    scroll = Image.new("RGBA", (472, 40))
    for y in range(40):
        for x in range(472):
            scroll.putpixel((x, y), (16, 16, 16, int(255 * y / 39)))
    out.save(d + "IMG_GradiantScroll.png", scroll)
    out.save(d + "IMG_color_picker.png", colour_wheel(312))
    out.save(d + "IMG_color_picker@2x.png", colour_wheel(624))

    # Palette animations: 8 x 6 frames of 88 x 88, a ring of the palette's colours turning once.
    palettes = [[(255, 60, 60), (255, 180, 0), (255, 90, 200)], [(0, 120, 255), (0, 220, 200), (120, 60, 255)],
                [(255, 120, 0), (255, 220, 120), (200, 40, 0)], [(0, 200, 80), (200, 255, 0), (0, 120, 120)],
                [(255, 0, 128), (128, 0, 255), (0, 200, 255)]]
    for index, colours in enumerate(palettes, 1):
        sheet = Image.new("RGBA", (88 * 8, 88 * 6))
        base = gradient(176, 176, stops_of(colours + [colours[0]]), 0)
        for frame in range(48):
            rotated = base.rotate(frame * 7.5, resample=Image.BICUBIC).crop((44, 44, 132, 132))
            sheet.paste(round_picture(rotated, 88), ((frame % 8) * 88, (frame // 8) * 88))
        out.save(d + f"audio_colorPallete/GradientAnim{index}.png", sheet)

    # Light icons by light model, shown at half size on the colour picker's droplets: the plain
    # file for a light that is on (white, lit, with a dark rim so it reads on any droplet
    # colour), "_l" for a light that is off (grey outline, unlit).
    for name, drawer in LIGHT_MODELS.items():
        out.icon(d + f"lights_icons/ICO_{name}.png", 48, 48, lambda c, f=drawer: light_icon(c, f, True), twin=False)
        out.icon(d + f"lights_icons/ICO_{name}_l.png", 48, 48, lambda c, f=drawer: light_icon(c, f, False), twin=False)

    # Scenes: icons (white scenes have an icon and a card back), pictures and app backgrounds.
    s = d + "scenes_icons/"
    for name in ("daylight", "eveningGlow", "reading", "freshMorning"):
        colours = scene_colours(name)
        out.icon(s + f"IMG_{name}Icon.png", 48, 48,
                 lambda c, col=colours: (c.circle(24, 24, 23, fill=col[0] + (255,)), draw_bulb(c, 48, (60, 48, 30, 255), True)))
        for scale in (1, 2):
            back = gradient(96 * scale, 96 * scale, stops_of(colours), 45)
            out.save(s + f"IMG_{name}Back" + ("@2x" if scale == 2 else "") + ".png", back)
    for name in ("sunsetBay", "forestWalk", "northernSky", "ember", "deepOcean", "lavenderField"):
        colours = scene_colours(name)
        for scale in (1, 2):
            picture = gradient(96 * scale, 96 * scale, stops_of(colours), 60)
            out.save(s + f"IMG_{name}" + ("@2x" if scale == 2 else "") + ".png", round_picture(picture, 96 * scale))
        words = "".join(" " + ch.lower() if ch.isupper() else ch for ch in name).replace(" ", "_")
        background = gradient(472, 720, stops_of([tuple(v // 3 for v in col) for col in colours]), 75)
        out.save(d + f"IMG_{words}_bg.jpg", background.filter(ImageFilter.GaussianBlur(8)))

    def last_state(c):
        c.circle(24, 24, 23, fill=(255, 255, 255, 40))
        c.arc(24, 24, 13, 60, 390, 3)
        c.polygon([(33, 14), (39, 22), (30, 23)], fill=WHITE)
    out.icon(s + "IMG_lastState.png", 48, 48, last_state)

    # Light types.
    types = {"bulbs_a19": lambda c: draw_bulb(c, 64), "bulbs_br30": lambda c: (c.polygon([(14, 16), (50, 16), (40, 44), (24, 44)]),
                                                                                 c.rect(26, 46, 38, 54, fill=WHITE)),
             "bulbs_e14": lambda c: (c.polygon([(32, 8), (44, 36), (20, 36)]), c.circle(32, 36, 12, fill=WHITE), c.rect(27, 48, 37, 56, fill=WHITE)),
             "bulbs_e27": lambda c: draw_bulb(c, 64, WHITE, True),
             "bulbs_gu10": lambda c: (c.polygon([(16, 14), (48, 14), (40, 42), (24, 42)]), c.line([(28, 44), (28, 54)], 3), c.line([(36, 44), (36, 54)], 3)),
             "bulbs_group": lambda c: (draw_bulb(c, 44), c.circle(48, 24, 10, fill=WHITE), c.circle(48, 44, 10, fill=WHITE)),
             "general_group": lambda c: (c.circle(20, 24, 10, fill=WHITE), c.circle(44, 24, 10, fill=WHITE), c.circle(32, 44, 10, fill=WHITE)),
             "partner_light": lambda c: (c.rect(14, 10, 50, 54, radius=8, outline=WHITE, width=3), c.circle(32, 32, 9, fill=WHITE))}
    for name, drawer in types.items():
        out.icon(f"Lights/{name}.png", 64, 64, drawer, twin=False)

    # Onboarding.
    o = "Onboarding/"
    out.save(o + "9s_bg.png", nine_patch(60, 60, 12, (255, 255, 255, 255)).result())
    out.icon(o + "BTN_back.png", 32, 32, lambda c: icon_back(c, 32))
    out.icon(o + "BTN_close.png", 24, 24, lambda c: (c.circle(12, 12, 11.5, fill=(255, 255, 255, 40)), icon_cross(c, 24)))
    out.icon(o + "ICO_checkmark.png", 20, 20, lambda c: icon_checkmark(c, 20, (16, 16, 16, 255)))
    out.icon(o + "ICO_loader.png", 20, 20, lambda c: icon_loader(c, 20))
    out.icon(o + "ICO_network.png", 16, 16, lambda c: icon_network(c, 16))
    out.icon(o + "ICO_wifi.png", 16, 16, lambda c: icon_wifi(c, 16))
    out.icon(o + "ICO_dravlen.png", 70, 89, lambda c: draw_logo(c, 70, 89, (16, 16, 16, 255)))
    out.icon(o + "IMG_checkbox.png", 20, 20, lambda c: c.rect(1, 1, 19, 19, radius=4, outline=WHITE, width=2), twin=False)

    def bridge_button(c):
        c.rect(40, 40, 260, 180, radius=48, fill=(235, 235, 235, 255))
        c.circle(150, 110, 34, fill=(210, 210, 210, 255))
        c.circle(150, 110, 34, outline=(120, 120, 120, 255), width=3)
        for k, x in enumerate((112, 137, 163, 188)):
            c.circle(x, 64, 5, fill=(51, 127, 191, 255))
        c.polygon([(214, 150), (262, 122), (250, 170)], fill=BRAND)
    out.icon(o + "IMG_BridgeButton.png", 300, 220, bridge_button, twin=False)
    background = gradient(1218, 720, [(0.0, (23, 23, 23)), (0.55, (43, 43, 43)), (1.0, (70, 52, 24))], 30)
    out.save(o + "background/IMG_onboarding_bg.png", background.resize((609, 360), Image.LANCZOS))
    out.save(o + "background/IMG_onboarding_bg.jpg", background)
    out.save(o + "background/IMG_onboarding_blur.png",
             background.resize((609, 360), Image.LANCZOS).filter(ImageFilter.GaussianBlur(24)))

    # Settings.
    t = "Settings/"
    settings_icons = {"bridges": icon_bridge, "entertainmentAreas": icon_areas, "generalPreferences": icon_gear,
                      "displayPreferences": icon_display, "audioPreferences": icon_speaker,
                      "keyboardShortcuts": icon_keyboard, "checkForUpdates": icon_update,
                      "aboutThisApp": icon_about, "messaging": icon_messaging, "feedback": icon_feedback,
                      "gamePreferences": lambda c, s, col=WHITE: icon_games(c, s, col), "devMode": icon_devmode}
    for name, drawer in settings_icons.items():
        out.icon(t + f"ICO_{name}.png", 32, 32, lambda c, f=drawer: f(c, 32))
    out.icon(t + "ICO_star.png", 24, 24, lambda c: icon_star_rating(c, 24))
    out.icon(t + "ICO_open.png", 16, 16, lambda c: icon_open(c, 16))
    # Drawn at the size the window shows it (1004 x 720): the software scene graph then copies it
    # unscaled under every redrawn region instead of scaling it anew each frame.
    settings_bg = gradient(1004, 720, [(0.0, (30, 30, 30)), (1.0, (18, 18, 18))], 90)
    out.save(t + "IMG_bg.png", settings_bg)

    def confirm(c):
        c.circle(156, 156, 150, fill=(123, 204, 0, 40))
        c.circle(156, 156, 96, fill=GREEN)
        c.line([(112, 160), (144, 192), (204, 124)], 18)
    out.icon(t + "IMG_confirm.png", 312, 312, confirm, twin=False)

    def game_preferences(c):
        c.rect(0, 0, 544, 160, radius=12, fill=(255, 255, 255, 20))
        icon_games(Shifted(c, 210, 20, 124), 124, WHITE)
    out.icon(t + "IMG_game_preferences.png", 544, 160, game_preferences, twin=False)

    # Splash.
    p = "Splash/"
    out.icon(p + "ICO_dravlen.png", 55, 70, lambda c: draw_logo(c, 55, 70))

    def splash(lit):
        def draw(c):
            c.rect(0, 0, 350, 350, radius=12, fill=(16, 16, 16, 255))
            if lit:
                for r, a in ((150, 18), (110, 30), (75, 50)):
                    glow = Canvas(350, 350, c.factor // SUPERSAMPLE)
                    glow.circle(175, 160, r, fill=(255, 176, 46, a))
                    c.lay_over(glow)
            else:
                # The splash window places the maker's logo and its two words over the lit picture
                # itself; only the update window's dim picture carries the logo.
                draw_logo(Shifted(c, 140, 110, 70), 70, 89, (90, 90, 90, 255))
        return draw
    out.icon(p + "IMG_splashLoader.png", 350, 350, splash(True))
    out.icon(p + "IMG_splashLoader_noLight.png", 350, 350, splash(False), twin=False)
    return out.count


class Shifted:
    """A canvas seen through an offset, so that a drawer made for (0, 0) draws elsewhere."""

    def __init__(self, canvas, dx, dy, _size=None):
        self.canvas, self.dx, self.dy = canvas, dx, dy

    def line(self, points, width, color=WHITE):
        self.canvas.line([(x + self.dx, y + self.dy) for x, y in points], width, color)

    def circle(self, cx, cy, r, **kw):
        self.canvas.circle(cx + self.dx, cy + self.dy, r, **kw)

    def rect(self, x0, y0, x1, y1, **kw):
        self.canvas.rect(x0 + self.dx, y0 + self.dy, x1 + self.dx, y1 + self.dy, **kw)

    def polygon(self, points, fill=WHITE):
        self.canvas.polygon([(x + self.dx, y + self.dy) for x, y in points], fill)

    def arc(self, cx, cy, r, start, end, width, color=WHITE):
        self.canvas.arc(cx + self.dx, cy + self.dy, r, start, end, width, color)


def main(arguments):
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    if arguments[:1] == ["--desktop-icons"]:
        output = arguments[1] if len(arguments) > 1 else os.path.join(root, "packaging", "linux", "icons")
        count = write_desktop_icons(output)
    else:
        output = arguments[0] if arguments else os.path.join(root, "UI", "Images")
        count = write_all(output)
    print(f"{count} pictures written to {output}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
