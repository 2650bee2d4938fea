#!/usr/bin/env python3
"""Writes the frames of the little gnome that runs during a check or install run, waves at
start-up and at closing, and points at the notice panel, as plain SVG files beside this
script.

Run it again after changing a measure below:  python3 resources/animations/make_frames.py

  run_00.svg .. run_16.svg    110 x 128, running to the right, one stride cycle
  wave_0.svg  .. wave_9.svg    97 x 128, facing the viewer, waving with one hand
  tell.svg                    148 x 196, facing the viewer, pointing up

Every frame has a transparent background; the program renders them into 32-bit images.
"""
import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))

# Colours: fill and the darker line drawn around it.
HAT, HAT_LINE = "#d9483b", "#8e2a22"
SKIN, SKIN_LINE = "#f7c9a1", "#b97e55"
NOSE = "#f0a57f"
CHEEK = "#f28b82"
BEARD, BEARD_LINE = "#fbfbf7", "#a9a9a2"
COAT, COAT_LINE = "#3b82c4", "#1f4f7f"
COAT_FAR = "#2f6aa3"
BELT, BUCKLE = "#6b4423", "#f0c64a"
TROUSERS, TROUSERS_FAR = "#5b8c3a", "#4a7530"
BOOT, BOOT_LINE = "#6a4327", "#3a2414"
EYE = "#2b2b2b"
SHADOW = "#000000"

RUN_FRAMES = 17
WAVE_FRAMES = 10


def f(v):
    return f"{v:.2f}".rstrip("0").rstrip(".")


def polar(x, y, length, degrees):
    """End of a limb of `length` from (x, y); 0 degrees points straight down, positive angles
    swing toward +x (forward for the runner)."""
    a = math.radians(degrees)
    return x + length * math.sin(a), y + length * math.cos(a)


def limb(points, width, fill, line):
    """A limb as a thick round-capped polyline with a darker rim drawn under it."""
    d = "M" + " L".join(f"{f(x)},{f(y)}" for x, y in points)
    return (f'<path d="{d}" fill="none" stroke="{line}" stroke-width="{f(width + 2.4)}" '
            f'stroke-linecap="round" stroke-linejoin="round"/>'
            f'<path d="{d}" fill="none" stroke="{fill}" stroke-width="{f(width)}" '
            f'stroke-linecap="round" stroke-linejoin="round"/>')


def svg(width, height, body):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
            f'viewBox="0 0 {width} {height}">\n{body}\n</svg>\n')


def boot(x, y, degrees, fill=BOOT):
    """A boot whose heel sits at the ankle (x, y), the toe pointing forward (+x), turned with
    the shin."""
    return (f'<g transform="translate({f(x)},{f(y)}) rotate({f(-degrees)})">'
            f'<path d="M-3.5,-2 Q-4.5,5 0,5.5 L9,5.5 Q12,5.5 11.5,2 Q10.5,-1.5 5,-2 Z" '
            f'fill="{fill}" stroke="{BOOT_LINE}" stroke-width="1.3" stroke-linejoin="round"/>'
            f'</g>')


def hand(x, y, r=3.6):
    return f'<circle cx="{f(x)}" cy="{f(y)}" r="{f(r)}" fill="{SKIN}" stroke="{SKIN_LINE}" stroke-width="1.2"/>'


# ------------------------------------------------------------------ the runner (side view)
def run_frame(i):
    t = 2 * math.pi * i / RUN_FRAMES
    hip_x, ground = 52.0, 124.0
    thigh, shin = 19.0, 19.0
    bob = 2.2 * math.cos(2 * t)           # up in the flight phases, down when a foot lands
    hip_y = ground - 39.0 - bob
    lean = 9.0                            # the upper body tilts forward

    def leg(phase):
        swing = 38.0 * math.sin(phase)    # thigh angle, forward positive
        # The knee folds tight while the leg swings forward under the body and is nearly
        # straight while the foot pushes back on the ground.
        fold = 12.0 + 78.0 * max(0.0, math.cos(phase)) ** 1.4
        knee = polar(hip_x, hip_y, thigh, swing)
        ankle = polar(*knee, shin, swing - fold)
        return knee, ankle, swing - fold

    def arm(shoulder, phase):
        swing = -48.0 * math.sin(phase)   # opposite to the leg of the same side
        elbow = polar(*shoulder, 12.0, swing + lean)
        wrist = polar(*elbow, 11.0, swing + lean + 75.0)
        return elbow, wrist

    def tilt(x, y):
        # Rotate (x, y) around the hip by `lean` degrees clockwise (forward for the runner).
        a = math.radians(lean)
        return (hip_x + x * math.cos(a) - y * math.sin(a),
                hip_y + x * math.sin(a) + y * math.cos(a))

    shoulder_near = tilt(2.0, -24.0)
    shoulder_far = tilt(-1.0, -24.0)

    parts = []
    # Shadow on the ground, smaller when the runner is up in the air.
    parts.append(f'<ellipse cx="{f(hip_x + 2)}" cy="{f(ground + 1)}" rx="{f(19 - bob)}" ry="2.6" '
                 f'fill="{SHADOW}" fill-opacity="0.16"/>')

    # Far side first: arm and leg in darker tones.
    knee, ankle, shin_deg = leg(t + math.pi)
    parts.append(limb([(hip_x, hip_y), knee, ankle], 7.5, TROUSERS_FAR, BOOT_LINE))
    parts.append(boot(*ankle, shin_deg, "#573620"))
    elbow, wrist = arm(shoulder_far, t + math.pi)
    parts.append(limb([shoulder_far, elbow, wrist], 6.0, COAT_FAR, COAT_LINE))
    parts.append(hand(*wrist, 3.3))

    # The upper body in its own frame: origin at the hip, y up is negative.
    hat_sway = 3.0 * math.sin(t * 2 + 0.8)
    beard_sway = 1.2 * math.sin(t * 2)
    upper = [
        # coat
        f'<path d="M-11,2 Q-13,-14 -8,-24 Q0,-29 8,-24 Q13,-14 12,2 Q0,6 -11,2 Z" '
        f'fill="{COAT}" stroke="{COAT_LINE}" stroke-width="1.5" stroke-linejoin="round"/>',
        # belt with buckle
        f'<path d="M-12,-5 Q0,-2 12.5,-5 L12.5,-1 Q0,2 -12,-1 Z" fill="{BELT}"/>',
        f'<rect x="5" y="-5.5" width="5" height="5" rx="1" fill="none" stroke="{BUCKLE}" stroke-width="1.6"/>',
        # head
        f'<circle cx="2" cy="-37" r="12.5" fill="{SKIN}" stroke="{SKIN_LINE}" stroke-width="1.4"/>',
        # ear
        f'<ellipse cx="-3" cy="-36" rx="2.6" ry="3.6" fill="{SKIN}" stroke="{SKIN_LINE}" stroke-width="1.1"/>',
        # beard, flowing back a little
        f'<path d="M1,-34 Q-0.5,-25 {f(3 + beard_sway)},-17.5 Q10,-19 14,-28 Q15.5,-32 13,-33.5 '
        f'Q8,-31 1,-34 Z" fill="{BEARD}" stroke="{BEARD_LINE}" stroke-width="1.2" stroke-linejoin="round"/>',
        # eye, cheek, nose
        f'<ellipse cx="9" cy="-40" rx="1.6" ry="2.1" fill="{EYE}"/>',
        f'<circle cx="9.5" cy="-40.7" r="0.6" fill="#ffffff"/>',
        f'<circle cx="7" cy="-34.5" r="2.4" fill="{CHEEK}" fill-opacity="0.55"/>',
        f'<ellipse cx="14" cy="-36" rx="3.6" ry="3.1" fill="{NOSE}" stroke="{SKIN_LINE}" stroke-width="1.1"/>',
        # hat: a cone whose tip flops backward with the stride
        f'<path d="M-11,-41 Q-2,-46 15,-42 Q10,-56 {f(-6 + hat_sway)},-66 '
        f'Q{f(-16 + hat_sway)},-70 {f(-22 + hat_sway)},-63 Q{f(-13 + hat_sway * 0.5)},-62 -9,-53 '
        f'Q-12,-47 -11,-41 Z" fill="{HAT}" stroke="{HAT_LINE}" stroke-width="1.5" stroke-linejoin="round"/>',
        f'<path d="M-11.5,-42 Q-1,-47 15.5,-42.5" fill="none" stroke="{HAT_LINE}" stroke-width="1.2" '
        f'stroke-opacity="0.6"/>',
    ]
    parts.append(f'<g transform="translate({f(hip_x)},{f(hip_y)}) rotate({f(lean)})">'
                 + "".join(upper) + "</g>")

    # Near side on top.
    knee, ankle, shin_deg = leg(t)
    parts.append(limb([(hip_x, hip_y), knee, ankle], 8.0, TROUSERS, BOOT_LINE))
    parts.append(boot(*ankle, shin_deg))
    elbow, wrist = arm(shoulder_near, t)
    parts.append(limb([shoulder_near, elbow, wrist], 6.5, COAT, COAT_LINE))
    parts.append(hand(*wrist))
    return svg(110, 128, "\n".join(parts))


# ------------------------------------------------------------------ the front view
def front_figure(cx, ground, scale, right_arm, left_arm, mouth_open=False, head_tilt=0.0):
    """The gnome facing the viewer, standing on `ground` around x = cx. The arms are given as
    lists of points relative to the shoulders in unscaled units; `right_arm` is the arm on
    the viewer's right."""
    s = scale
    parts = [f'<ellipse cx="{f(cx)}" cy="{f(ground + 0.5 * s)}" rx="{f(22 * s)}" ry="{f(3 * s)}" '
             f'fill="{SHADOW}" fill-opacity="0.16"/>']
    body = []
    # legs and boots
    for side in (-1, 1):
        body.append(limb([(side * 6, -30), (side * 7, -6)], 9.0, TROUSERS, BOOT_LINE))
        body.append(f'<path d="M{side * 2},-7 Q{side * 1},1 {side * 6},1.5 L{side * 13},1.5 '
                    f'Q{side * 15},1 {side * 14},-3 Q{side * 13},-8 {side * 7},-8 Z" fill="{BOOT}" '
                    f'stroke="{BOOT_LINE}" stroke-width="1.3" stroke-linejoin="round"/>')
    # the arms come after the coat, so they lie in front of it
    coat = (f'<path d="M-15,-26 Q-17,-44 -11,-56 Q0,-61 11,-56 Q17,-44 15,-26 Q0,-21 -15,-26 Z" '
            f'fill="{COAT}" stroke="{COAT_LINE}" stroke-width="1.5" stroke-linejoin="round"/>')
    belt = (f'<path d="M-16,-36 Q0,-32 16,-36 L16,-31 Q0,-27 -16,-31 Z" fill="{BELT}"/>'
            f'<rect x="-3.5" y="-36.5" width="7" height="6.5" rx="1.2" fill="none" '
            f'stroke="{BUCKLE}" stroke-width="1.8"/>')
    body += [coat, belt]
    for arm, x in ((right_arm, 12.0), (left_arm, -12.0)):
        pts = [(x + px, -53 + py) for px, py in arm]
        body.append(limb(pts, 6.8, COAT, COAT_LINE))
        body.append(hand(*pts[-1], 4.0))
    # head, tilted a little with the wave
    head = [
        f'<ellipse cx="-13" cy="-71" rx="3" ry="4" fill="{SKIN}" stroke="{SKIN_LINE}" stroke-width="1.1"/>',
        f'<ellipse cx="13" cy="-71" rx="3" ry="4" fill="{SKIN}" stroke="{SKIN_LINE}" stroke-width="1.1"/>',
        f'<circle cx="0" cy="-71" r="13.5" fill="{SKIN}" stroke="{SKIN_LINE}" stroke-width="1.4"/>',
        # beard
        f'<path d="M-12.5,-69 Q-14,-56 -6,-47 Q0,-43 6,-47 Q14,-56 12.5,-69 Q6,-62 0,-63 '
        f'Q-6,-62 -12.5,-69 Z" fill="{BEARD}" stroke="{BEARD_LINE}" stroke-width="1.2" '
        f'stroke-linejoin="round"/>',
        # moustache
        f'<path d="M0,-66 Q-5,-69 -8.5,-64 Q-4,-62.5 0,-64 Q4,-62.5 8.5,-64 Q5,-69 0,-66 Z" '
        f'fill="{BEARD}" stroke="{BEARD_LINE}" stroke-width="1"/>',
        # mouth
        (f'<ellipse cx="0" cy="-60.5" rx="2.6" ry="2.2" fill="#9c3b3b"/>' if mouth_open else
         f'<path d="M-3.5,-61.5 Q0,-58.5 3.5,-61.5" fill="none" stroke="#9c3b3b" '
         f'stroke-width="1.3" stroke-linecap="round"/>'),
        # eyes and cheeks
        f'<ellipse cx="-5" cy="-75" rx="1.7" ry="2.2" fill="{EYE}"/>',
        f'<ellipse cx="5" cy="-75" rx="1.7" ry="2.2" fill="{EYE}"/>',
        f'<circle cx="-4.4" cy="-75.8" r="0.6" fill="#ffffff"/>',
        f'<circle cx="5.6" cy="-75.8" r="0.6" fill="#ffffff"/>',
        f'<circle cx="-8.5" cy="-69.5" r="2.6" fill="{CHEEK}" fill-opacity="0.5"/>',
        f'<circle cx="8.5" cy="-69.5" r="2.6" fill="{CHEEK}" fill-opacity="0.5"/>',
        f'<ellipse cx="0" cy="-69.5" rx="3.4" ry="3.0" fill="{NOSE}" stroke="{SKIN_LINE}" stroke-width="1.1"/>',
        # hat with a tip bent to one side
        f'<path d="M-15,-76 Q0,-82 15,-76 Q11,-92 5,-104 Q2,-111 -4,-112 Q1,-106 -1,-100 '
        f'Q-9,-88 -15,-76 Z" fill="{HAT}" stroke="{HAT_LINE}" stroke-width="1.5" stroke-linejoin="round"/>',
        f'<path d="M-15,-77 Q0,-83 15,-77" fill="none" stroke="{HAT_LINE}" stroke-width="1.2" '
        f'stroke-opacity="0.6"/>',
    ]
    body.append(f'<g transform="rotate({f(head_tilt)} 0 -58)">' + "".join(head) + "</g>")
    parts.append(f'<g transform="translate({f(cx)},{f(ground)}) scale({f(s)})">' + "".join(body) + "</g>")
    return "\n".join(parts)


def wave_frame(i):
    # The raised forearm swings to and fro around the elbow. The quarter-step offset keeps
    # the two frames either side of a turning point apart, so the hand never stands still.
    t = 2 * math.pi * (i + 0.25) / WAVE_FRAMES
    swing = 28.0 * math.sin(t)
    elbow = (9.0, -13.0)
    ex, ey = elbow
    a = math.radians(swing)
    wrist = (ex + 15 * math.sin(a), ey - 15 * math.cos(a))
    raised = [(0, 0), elbow, wrist]
    resting = [(0, 0), (-3, 12), (-1, 23)]
    return svg(97, 128, front_figure(48.5, 122.0, 1.0, raised, resting,
                                     head_tilt=2.5 * math.sin(t)))


def tell_figure():
    # One arm points up at the notice text, the other rests on the hip.
    pointing = [(0, 0), (8, -12), (11, -27)]
    on_hip = [(0, 0), (-8, 9), (-1, 17)]
    body = front_figure(74.0, 190.0, 1.45, pointing, on_hip, mouth_open=True)
    # The raised index finger.
    fx, fy = 74.0 + (12.0 + 11) * 1.45, 190.0 + (-53 - 27) * 1.45
    finger = (f'<path d="M{f(fx)},{f(fy - 2)} L{f(fx + 0.5)},{f(fy - 10)}" stroke="{SKIN_LINE}" '
              f'stroke-width="5.2" stroke-linecap="round"/>'
              f'<path d="M{f(fx)},{f(fy - 2)} L{f(fx + 0.5)},{f(fy - 10)}" stroke="{SKIN}" '
              f'stroke-width="3" stroke-linecap="round"/>')
    return svg(148, 196, body + "\n" + finger)


def main():
    for i in range(RUN_FRAMES):
        write(f"run_{i:02d}.svg", run_frame(i))
    for i in range(WAVE_FRAMES):
        write(f"wave_{i}.svg", wave_frame(i))
    write("tell.svg", tell_figure())


def write(name, text):
    with open(os.path.join(HERE, name), "w", encoding="utf-8") as out:
        out.write(text)


if __name__ == "__main__":
    main()
