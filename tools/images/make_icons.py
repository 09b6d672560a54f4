#!/usr/bin/env python3
"""Writes the named images of the main window that resources/images does not hold yet.

Every image is a small SVG of our own: outline icons (48 x 48) whose state variants differ
by colour (A normal, H hover, F pressed, D disabled, G greyed), round buttons, platform
badges (a coloured rounded square with the platform's initials) and the side menu's icons
in their dark and light variants. Existing files are kept; --force writes all of them again.

    tools/images/make_icons.py [--force] [folder]
"""

import os
import sys

A, H, F, D, G = '#E6E6E6', '#DF2D8E', '#B01F6C', '#6E6E6E', '#5A5A5A'
STATE = {'A': A, 'H': H, 'F': F, 'D': D, 'G': G}
PINK, LILA = '#DF2D8E', '#8520D3'


def svg(body, w=48, h=48):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" '
            f'viewBox="0 0 {w} {h}">{body}</svg>\n')


def stroke(color, paths, width=3):
    return (f'<g fill="none" stroke="{color}" stroke-width="{width}" stroke-linecap="round" '
            f'stroke-linejoin="round">{paths}</g>')


def filled(color, paths):
    return f'<g fill="{color}" stroke="none">{paths}</g>'


# ---- glyphs: functions of a colour giving the SVG body of a 48 x 48 icon
def outline(paths, fill_paths=''):
    return lambda c: stroke(c, paths) + (filled(c, fill_paths) if fill_paths else '')


GLYPHS = {
    'play': outline('', '<path d="M17 12 L37 24 L17 36 Z"/>'),
    'stop': outline('', '<rect x="13" y="13" width="22" height="22" rx="3"/>'),
    'forward': outline('', '<path d="M8 13 L24 24 L8 35 Z M24 13 L40 24 L24 35 Z"/>'),
    'backward': outline('', '<path d="M40 13 L24 24 L40 35 Z M24 13 L8 24 L24 35 Z"/>'),
    'stepForward': outline('<path d="M34 12 V36 M12 12 L30 24 L12 36 Z"/>'),
    'stepBackward': outline('<path d="M14 12 V36 M36 12 L18 24 L36 36 Z"/>'),
    'playForward': outline('<path d="M36 12 V36"/>', '<path d="M10 12 L22 24 L10 36 Z M21 12 L33 24 L21 36 Z"/>'),
    'playBackward': outline('<path d="M12 12 V36"/>', '<path d="M38 12 L26 24 L38 36 Z M27 12 L15 24 L27 36 Z"/>'),
    'listFoldLeft': outline('<path d="M20 14 H40 M20 24 H40 M20 34 H40 M14 16 L8 24 L14 32"/>'),
    'listUnfoldRight': outline('<path d="M8 14 H28 M8 24 H28 M8 34 H28 M34 16 L40 24 L34 32"/>'),
    'listFoldRight': outline('<path d="M8 14 H28 M8 24 H28 M8 34 H28 M34 16 L40 24 L34 32"/>'),
    'listUnfoldLeft': outline('<path d="M20 14 H40 M20 24 H40 M20 34 H40 M14 16 L8 24 L14 32"/>'),
    'volMinus': outline('<path d="M8 19 H15 L24 11 V37 L15 29 H8 Z M30 24 H40"/>'),
    'volMinus2': outline('<path d="M6 19 H12 L20 11 V37 L12 29 H6 Z M26 20 H34 M30 28 H42"/>'),
    'volPlus': outline('<path d="M8 19 H15 L24 11 V37 L15 29 H8 Z M30 24 H40 M35 19 V29"/>'),
    'volPlus2': outline('<path d="M6 19 H12 L20 11 V37 L12 29 H6 Z M25 24 H33 M29 20 V28 M35 24 H43 M39 20 V28"/>'),
    'volMute': outline('<path d="M8 19 H15 L24 11 V37 L15 29 H8 Z M30 19 L40 29 M40 19 L30 29"/>'),
    'volUnmute': outline('<path d="M8 19 H15 L24 11 V37 L15 29 H8 Z M30 18 C33 21 33 27 30 30 M35 14 C40 19 40 29 35 34"/>'),
    'star': outline('<path d="M24 8 L28.7 18.5 L40 19.7 L31.5 27.3 L34 38.5 L24 32.7 L14 38.5 L16.5 27.3 L8 19.7 L19.3 18.5 Z"/>'),
    'save': outline('<path d="M10 8 H33 L40 15 V40 H10 Z"/><path d="M16 8 V18 H30 V8 M16 40 V28 H32 V40"/>'),
    'saveAs': outline('<path d="M8 8 H29 L35 14 V24 M8 8 V40 H22"/><path d="M14 8 V17 H27 V8"/>'
                      '<path d="M26 40 L28 33 L38 23 L43 28 L33 38 Z"/>'),
    'open': outline('<path d="M6 14 V38 H38 L43 22 H14 L10 34 M6 14 H17 L21 18 H36 V22"/>'),
    'document': outline('<path d="M12 6 H29 L37 14 V42 H12 Z M29 6 V14 H37"/>'
                        '<path d="M17 34 C20 26 24 32 27 26 C29 22 31 24 32 22"/>'),
    'share': outline('<circle cx="35" cy="12" r="5"/><circle cx="13" cy="24" r="5"/><circle cx="35" cy="36" r="5"/>'
                     '<path d="M17.5 21.5 L30.5 14.5 M17.5 26.5 L30.5 33.5"/>'),
    'chevronRight': outline('<path d="M18 10 L32 24 L18 38"/>'),
    'chevronLeft': outline('<path d="M30 10 L16 24 L30 38"/>'),
    'gear': outline('<circle cx="24" cy="24" r="6"/><path d="M24 6 V12 M24 36 V42 M6 24 H12 M36 24 H42 '
                    'M11.3 11.3 L15.5 15.5 M32.5 32.5 L36.7 36.7 M11.3 36.7 L15.5 32.5 M32.5 15.5 L36.7 11.3"/>'
                    '<circle cx="24" cy="24" r="13"/>'),
    'autoMusic': outline('<path d="M18 34 V12 L36 8 V30"/><circle cx="13" cy="34" r="5"/><circle cx="31" cy="30" r="5"/>'
                         '<path d="M40 38 L44 42 M42 34 V42 H34" stroke-width="2.5"/>'),
    'group': outline('<circle cx="17" cy="16" r="6"/><circle cx="33" cy="18" r="5"/>'
                     '<path d="M5 40 C5 30 11 26 17 26 C23 26 29 30 29 40 Z M31 27 C38 27 43 31 43 38 H32"/>'),
    'cross': outline('<path d="M14 14 L34 34 M34 14 L14 34"/>'),
    'plus': outline('<path d="M24 12 V36 M12 24 H36"/>'),
    'minus': outline('<path d="M12 24 H36"/>'),
    'trash': outline('<path d="M10 13 H38 M19 13 V8 H29 V13 M14 13 L16 40 H32 L34 13 M21 19 V34 M27 19 V34"/>'),
    'shuffle': outline('<path d="M6 14 H14 C22 14 26 34 34 34 H42 M6 34 H14 C18 34 20 30 22 26 M26 22 C28 18 30 14 34 14 '
                       'H42 M37 9 L42 14 L37 19 M37 29 L42 34 L37 39"/>'),
    'listClear': outline('<path d="M6 12 H34 M6 21 H28 M6 30 H20 M27 29 L39 41 M39 29 L27 41"/>'),
    'redo': outline('<path d="M38 24 A14 14 0 1 1 34 14 M36 6 V15 H27"/>'),
    'undo': outline('<path d="M10 24 A14 14 0 1 0 14 14 M12 6 V15 H21"/>'),
    'cloudUp': outline('<path d="M14 36 H11 C6 36 4 32 4 29 C4 25 7 22 11 22 C12 15 17 11 23 11 C30 11 34 16 35 21 '
                       'C40 21 44 25 44 29 C44 33 41 36 37 36 H34 M24 24 V42 M18 30 L24 24 L30 30"/>'),
    'upload': outline('<path d="M24 32 V8 M15 17 L24 8 L33 17 M8 30 V40 H40 V30"/>'),
    'download': outline('<path d="M24 8 V32 M15 23 L24 32 L33 23 M8 30 V40 H40 V30"/>'),
    'planDownload': outline('<rect x="6" y="10" width="36" height="32" rx="3"/><path d="M6 18 H42 M15 6 V13 M33 6 V13 '
                            'M24 22 V36 M18 30 L24 36 L30 30"/>'),
    'check': outline('<circle cx="24" cy="24" r="17"/><path d="M16 24 L22 30 L33 18"/>'),
    'circle': outline('<circle cx="24" cy="24" r="17"/>'),
    'info': outline('<circle cx="24" cy="24" r="17"/><path d="M24 22 V33"/><circle cx="24" cy="15.5" r="1.2"/>'),
    'gpxZoom': outline('<circle cx="21" cy="21" r="12"/><path d="M30 30 L41 41 M14 25 L19 18 L23 22 L28 16"/>'),
    'clearFilter': outline('<path d="M6 9 H34 L23 23 V36 L17 40 V23 Z M30 30 L40 40 M40 30 L30 40"/>'),
    'arrowDown': outline('<path d="M24 8 V38 M12 27 L24 39 L36 27"/>'),
    'arrowUp': outline('<path d="M24 40 V10 M12 21 L24 9 L36 21"/>'),
    'phone': outline('<rect x="14" y="5" width="20" height="38" rx="4"/><path d="M21 37 H27"/>'),
    'phoneOk': outline('<rect x="8" y="5" width="20" height="38" rx="4"/><path d="M15 37 H21 M28 24 L34 30 L44 18"/>'),
    'phoneKo': outline('<rect x="8" y="5" width="20" height="38" rx="4"/><path d="M15 37 H21 M31 18 L43 30 M43 18 L31 30"/>'),
    'phoneUnknown': outline('<rect x="8" y="5" width="20" height="38" rx="4"/><path d="M15 37 H21 '
                            'M32 16 C32 12 35 11 37 11 C40 11 42 13 42 16 C42 20 37 20 37 25"/><circle cx="37" cy="31" r="1.2"/>'),
    'phoneOn': outline('<rect x="8" y="5" width="20" height="38" rx="4"/><path d="M15 37 H21 M33 16 C36 19 36 27 33 30 '
                       'M38 11 C43 17 43 29 38 35"/>'),
    'phoneOff': outline('<rect x="8" y="5" width="20" height="38" rx="4"/><path d="M15 37 H21 M4 44 L44 4"/>'),
    'shiftPlus': outline('<circle cx="24" cy="24" r="16"/><circle cx="24" cy="24" r="4"/><path d="M36 6 V16 M31 11 H41"/>'),
    'shiftMinus': outline('<circle cx="24" cy="24" r="16"/><circle cx="24" cy="24" r="4"/><path d="M31 11 H41"/>'),
    'boxChecked': outline('<rect x="8" y="8" width="32" height="32" rx="5"/><path d="M15 24 L21 30 L33 17"/>'),
    'boxUnchecked': outline('<rect x="8" y="8" width="32" height="32" rx="5"/>'),
    'radioOn': lambda c: stroke(c, '<circle cx="24" cy="24" r="15"/>') + filled(c, '<circle cx="24" cy="24" r="8"/>'),
    'radioOff': outline('<circle cx="24" cy="24" r="15"/>'),
    'radioNone': lambda c: stroke(c, '<circle cx="24" cy="24" r="15"/>').replace(
        'stroke-linecap="round"', 'stroke-dasharray="4 4" stroke-linecap="butt"'),
    'search': outline('<circle cx="21" cy="21" r="11"/><path d="M29 29 L40 40"/>'),
    'sliders': outline('<path d="M8 14 H40 M8 24 H40 M8 34 H40"/><circle cx="16" cy="14" r="4"/>'
                       '<circle cx="31" cy="24" r="4"/><circle cx="20" cy="34" r="4"/>'),
    'heartOutline': outline('<path d="M24 40 C16 33 7 27 7 18 C7 12 11 8 16 8 C20 8 22 10 24 13 C26 10 28 8 32 8 '
                            'C37 8 41 12 41 18 C41 27 32 33 24 40 Z"/>'),
    'heartFilled': outline('', '<path d="M24 41 C16 34 6 28 6 18 C6 11 11 7 16 7 C20 7 22 9 24 12 C26 9 28 7 32 7 '
                           'C37 7 42 11 42 18 C42 28 32 34 24 41 Z"/>'),
    'email': outline('<rect x="6" y="11" width="36" height="26" rx="3"/><path d="M7 13 L24 26 L41 13"/>'),
    'choose': outline('<path d="M8 12 H28 M8 22 H24 M8 32 H18"/><path d="M27 23 L39 29 L33 31 L36 38 L33 39 L30 33 L26 36 Z"/>'),
    'note': outline('<path d="M20 34 V11 L36 7 V29"/><circle cx="15" cy="34" r="5"/><circle cx="31" cy="29" r="5"/>'),
    'film': outline('<rect x="6" y="10" width="36" height="28" rx="3"/><path d="M6 17 H42 M6 31 H42 M13 10 V17 '
                    'M22 10 V17 M31 10 V17 M13 31 V38 M22 31 V38 M31 31 V38"/>'),
    'noteFilm': outline('<rect x="4" y="16" width="24" height="20" rx="2"/><path d="M4 21 H28 M4 31 H28"/>'
                        '<path d="M34 30 V10 L44 8 V26" stroke-width="2.5"/><circle cx="31" cy="30" r="3.5"/>'),
    'workout': outline('<path d="M5 40 V30 H13 V20 H21 V12 H29 V24 H37 V32 H43 V40 Z"/>'),
    'logoMark': lambda c: stroke(PINK, '<circle cx="24" cy="24" r="18"/>', 5) +
    stroke(c, '<path d="M15 31 L21 22 L26 27 L33 15"/>', 4),
    # side menu
    'workouts': outline('<path d="M6 40 H42 M10 40 V26 H18 V40 M20 40 V14 H28 V40 M30 40 V22 H38 V40"/>'),
    'debug': outline('<rect x="14" y="14" width="20" height="26" rx="10"/><path d="M24 14 V40 M14 24 H6 M34 24 H42 '
                     'M14 33 H7 M34 33 H41 M17 12 L13 7 M31 12 L35 7"/>'),
    'displaySwitch': outline('<rect x="4" y="8" width="24" height="17" rx="2"/><rect x="20" y="22" width="24" height="17" rx="2"/>'
                             '<path d="M10 33 H16 M13 30 L16 33 L13 36"/>'),
    'fullscreen': outline('<path d="M6 16 V6 H16 M32 6 H42 V16 M42 32 V42 H32 M16 42 H6 V32"/>'),
    'split': outline('<rect x="6" y="8" width="36" height="32" rx="3"/><path d="M6 22 H42"/>'),
    'zoomIn': outline('<circle cx="21" cy="21" r="13"/><path d="M31 31 L42 42 M21 15 V27 M15 21 H27"/>'),
    'zoomOut': outline('<circle cx="21" cy="21" r="13"/><path d="M31 31 L42 42 M15 21 H27"/>'),
    'micro': outline('<rect x="17" y="5" width="14" height="24" rx="7"/><path d="M11 22 C11 30 17 35 24 35 '
                     'C31 35 37 30 37 22 M24 35 V43 M17 43 H31"/>'),
    'alarm': outline('<path d="M24 42 C21 42 19 40 19 38 H29 C29 40 27 42 24 42 Z M10 36 H38 C35 33 34 30 34 22 '
                     'C34 15 30 10 24 10 C18 10 14 15 14 22 C14 30 13 33 10 36 Z M24 10 V6"/>'),
}

SLASH = '<path d="M6 42 L42 6" stroke-width="3.5"/>'


def badge(text, color, w=48, h=48):
    size = 20 if len(text) <= 2 else 15
    return svg(f'<rect x="2" y="2" width="{w - 4}" height="{h - 4}" rx="9" fill="{color}"/>'
               f'<text x="{w / 2}" y="{h / 2 + size * 0.36:.1f}" font-family="Inter, sans-serif" font-size="{size}" '
               f'font-weight="700" fill="#FFFFFF" text-anchor="middle">{text}</text>', w, h)


def lighter(color, amount=0.3):
    r, g, b = (int(color[i:i + 2], 16) for i in (1, 3, 5))
    mix = lambda v: int(v + (255 - v) * amount)
    return f'#{mix(r):02X}{mix(g):02X}{mix(b):02X}'


def round_button(glyph_body, fill, glyph_color='#FFFFFF'):
    return svg(f'<circle cx="24" cy="24" r="22" fill="{fill}"/>' + glyph_body(glyph_color))


def toggle_switch(left, right, active_left, color):
    """A wide two-way switch (155 x 40) with the active side filled."""
    x = 2 if active_left else 77
    return svg(f'<rect x="1" y="1" width="153" height="38" rx="19" fill="none" stroke="{color}" stroke-width="2"/>'
               f'<rect x="{x}" y="3" width="76" height="34" rx="17" fill="{color}"/>'
               f'<text x="40" y="26" font-family="Inter, sans-serif" font-size="16" font-weight="700" '
               f'fill="{"#FFFFFF" if active_left else color}" text-anchor="middle">{left}</text>'
               f'<text x="115" y="26" font-family="Inter, sans-serif" font-size="16" font-weight="700" '
               f'fill="{color if active_left else "#FFFFFF"}" text-anchor="middle">{right}</text>', 155, 40)


def start_page(colors):
    a, b, c = colors
    return svg(f'<rect width="640" height="360" fill="#272727"/><path d="M0 270 L140 200 L250 240 L360 160 L480 215 '
               f'L570 140 L640 170 V360 H0 Z" fill="{a}" opacity="0.85"/><path d="M0 305 L180 250 L320 285 L470 235 '
               f'L640 265 V360 H0 Z" fill="{b}" opacity="0.75"/><circle cx="120" cy="80" r="30" fill="{c}" '
               f'opacity="0.9"/>', 640, 360)


def build():
    images = {}

    def states(base, glyph, suffixes, colors=None):
        for s in suffixes:
            images[base + s] = svg(GLYPHS[glyph]((colors or STATE)[s]))

    # content kinds of the workout list: plain for light styles, "_Dark" for dark ones
    for name, glyph in (('ContentAudio', 'note'), ('ContentVideo', 'film'), ('ContentAudioVideo', 'noteFilm'),
                        ('ContentExerciseOnly', 'workout')):
        images[name] = svg(GLYPHS[glyph]('#303030'))
        images[name + '_Dark'] = svg(GLYPHS[glyph](A))
    images['Choose'] = svg(GLYPHS['choose'](A))
    images['Download'] = svg(GLYPHS['download'](A))
    # the start page's planned-workout download of a rider tile
    images['StartDownloadPlan'] = svg(GLYPHS['planDownload'](PINK))
    images['CheckedL'] = svg(GLYPHS['boxChecked']('#303030'))
    images['UncheckedL'] = svg(GLYPHS['boxUnchecked']('#303030'))
    images['Checked'] = svg(GLYPHS['boxChecked'](A))
    images['Unchecked'] = svg(GLYPHS['boxUnchecked'](A))
    images['Pedalzon'] = svg(GLYPHS['logoMark']('#FFFFFF'))
    images['RemoteOn'] = svg(GLYPHS['phoneOn']('#4CAF50'))
    images['RemoteOff'] = svg(GLYPHS['phoneOff'](D))
    images['Upload'] = svg(GLYPHS['upload'](A))
    images['UploadD'] = svg(GLYPHS['upload'](D))
    images['UploadH'] = svg(GLYPHS['upload'](H))
    platforms = [
        ('PolarFlow', 'PF', '#D6202F'), ('GarminConnect', 'GC', '#1A72B8'), ('Strava', 'S', '#F05222'),
        ('TrainingPeaks', 'TP', '#1C4F8A'), ('TodaysPlan', 'TDP', '#2E9E6B'), ('Tredict', 'TR', '#5B6ABF'),
        ('Intervals', 'IN', '#2F7BD8'), ('SpeedVille', 'SV', '#E08A1E'), ('PushingLimits', 'PL', '#8E3FB8'),
        ('Runalyze', 'RZ', '#3A8F3A'), ('2Peak', '2P', '#C23B6E'), ('Suunto', 'SU', '#3B3B3B'),
        ('TrainerDay', 'TD', '#0E8C8C'), ('Athletica', 'AT', '#B8452F'), ('Wahoo', 'WA', '#2A64D6'),
        ('Coros', 'CO', '#6B6B6B'), ('Humango', 'HU', '#7B58C6'), ('Xert', 'XE', '#C0392B'),
        ('FinalSurge', 'FS', '#246EA6'), ('MapMyTracks', 'MMT', '#4E9A2E'),
    ]
    for name, text, color in platforms:
        images[name] = badge(text, color)
        images[name + 'H'] = badge(text, lighter(color))
    images['Open'] = svg(GLYPHS['open'](A))
    images['CloseLightMode'] = svg(GLYPHS['cross']('#303030'))
    images['CloseDarkMode'] = svg(GLYPHS['cross'](A))
    play = GLYPHS['play']
    pause = lambda c: filled(c, '<rect x="16" y="14" width="5" height="20" rx="1.5"/><rect x="27" y="14" width="5" '
                               'height="20" rx="1.5"/>')
    for s, fill in (('F', '#B01F6C'), ('H', '#EA4FA3')):
        images['PlayRound' + s] = round_button(play, fill)
        images['PauseRound' + s] = round_button(pause, fill)
    images['PauseRoundG'] = round_button(pause, G, '#B0B0B0')
    states('Stop', 'stop', 'AFHD')
    states('Forward', 'forward', 'AFHD')
    states('Backward', 'backward', 'AFHD')
    states('StepForward', 'stepForward', 'F')
    states('StepBackward', 'stepBackward', 'F')
    chevrons = {'WattP': '<path d="M14 29 L24 19 L34 29"/>',
                'WattPP': '<path d="M14 25 L24 15 L34 25 M14 34 L24 24 L34 34"/>',
                'WattM': '<path d="M14 19 L24 29 L34 19"/>',
                'WattMM': '<path d="M14 14 L24 24 L34 14 M14 23 L24 33 L34 23"/>'}
    for base, path in chevrons.items():
        glyph = lambda c, p=path: stroke(c, p, 4)
        images[base] = round_button(glyph, LILA)
        images[base + 'F'] = round_button(glyph, '#6A16AA')
        images[base + 'H'] = round_button(glyph, '#A04BE6')
        images[base + 'G'] = round_button(glyph, G, '#B0B0B0')
    for name, text, color in (('StartFacebook', 'f', '#3B5998'), ('StartYouTube', '\u25B6', '#D62B2B'),
                              ('StartStrava', 'S', '#F05222')):
        images[name] = badge(text, color)
        images[name + '_H'] = badge(text, lighter(color))
    images['StartShare'] = svg('<rect x="2" y="2" width="44" height="44" rx="9" fill="#5A636C"/>' +
                               GLYPHS['share']('#FFFFFF'))
    images['StartShare_H'] = svg('<rect x="2" y="2" width="44" height="44" rx="9" fill="#7A848E"/>' +
                                 GLYPHS['share']('#FFFFFF'))
    states('PlayForward', 'playForward', 'AHDF')
    states('PlayBackward', 'playBackward', 'AHFD')
    states('SongListFold', 'listFoldLeft', 'AHFD')
    states('SongListUnfold', 'listUnfoldRight', 'AHFD')
    states('PlayListFold', 'listFoldRight', 'AHFD')
    states('PlayListUnfold', 'listUnfoldLeft', 'AHFD')
    states('VolumeMinus', 'volMinus', 'AHD')
    states('VolumeMinus2', 'volMinus2', 'AHD')
    states('VolumePlus', 'volPlus', 'AHD')
    states('VolumePlus2', 'volPlus2', 'AHD')
    states('VolumeMute', 'volMute', 'AHD')
    states('VolumeUnmute', 'volUnmute', 'AHD')
    states('BrowserFavorit', 'star', 'AHF')
    states('Save', 'save', 'F')
    states('SaveAs', 'saveAs', 'AHFD')
    states('Open', 'open', 'AHFD')
    states('tcx', 'document', 'AHD')
    states('shareFacebook', 'share', 'AHD')
    states('BrowserForward', 'chevronRight', 'F')
    states('BrowserBackward', 'chevronLeft', 'F')
    states('Setup', 'gear', 'AHF')
    states('AutoMusic', 'autoMusic', 'AHD')
    states('GroupSession', 'group', 'AHD')
    images['Delete2'] = svg(GLYPHS['cross'](A))
    images['Plus2'] = svg(GLYPHS['plus'](A))
    images['Minus2'] = svg(GLYPHS['minus'](A))
    images['Delete3'] = svg(GLYPHS['trash'](A))
    states('Shuffle', 'shuffle', 'AHD')
    states('ListClear', 'listClear', 'AHD')
    images['Forward2'] = svg(GLYPHS['redo'](A))
    images['Backward2'] = svg(GLYPHS['undo'](A))
    states('UploadCloud', 'cloudUp', 'AHD')
    images['StartPageDefault2'] = start_page(('#8520D3', '#DF2D8E', '#F5C400'))
    images['Done'] = svg(GLYPHS['check']('#4CAF50'))
    images['Undone'] = svg(GLYPHS['circle'](D))
    images['WorkoutInfo'] = svg(GLYPHS['info'](A))
    images['WorkoutInfoH'] = svg(GLYPHS['info'](H))
    images['GPXZoom'] = svg(GLYPHS['gpxZoom'](A))
    images['GPXZoomH'] = svg(GLYPHS['gpxZoom'](H))
    images['ClearFilter'] = svg(GLYPHS['clearFilter'](A))
    images['ClearFilterD'] = svg(GLYPHS['clearFilter'](D))
    images['ClearFilterH'] = svg(GLYPHS['clearFilter'](H))
    for base, glyph in (('ArrowDown', 'arrowDown'), ('ArrowUp', 'arrowUp'), ('ClosePanel', 'cross')):
        images[base] = svg(GLYPHS[glyph](A))
        images[base + 'H'] = svg(GLYPHS[glyph](H))
    images['RemoteOK'] = svg(GLYPHS['phoneOk']('#4CAF50'))
    images['RemoteKO'] = svg(GLYPHS['phoneKo']('#E53935'))
    images['RemoteUnknown'] = svg(GLYPHS['phoneUnknown'](D))
    for base, glyph in (('ShiftPlus', 'shiftPlus'), ('ShiftMinus', 'shiftMinus')):
        images[base] = svg(GLYPHS[glyph](A))
        for s in 'HFD':
            images[base + s] = svg(GLYPHS[glyph](STATE[s]))
    states('Delete', 'trash', 'AHFD')
    images['Add4'] = round_button(GLYPHS['plus'], PINK)
    images['Delete4'] = round_button(GLYPHS['cross'], PINK)
    images['Minus4'] = round_button(GLYPHS['minus'], PINK)
    images['SelectorSelected'] = svg(GLYPHS['radioOn'](PINK))
    images['SelectorUnselected'] = svg(GLYPHS['radioOff'](A))
    images['SelectorUnselectedH'] = svg(GLYPHS['radioOff'](H))
    images['SelectorNotSelectable'] = svg(GLYPHS['radioNone'](D))
    images['Search'] = svg(GLYPHS['search'](A))
    images['RiderModeSetup'] = svg(GLYPHS['sliders'](A))
    images['RiderModeSetupA'] = svg(GLYPHS['sliders'](A))
    images['RiderModeSetupH'] = svg(GLYPHS['sliders'](H))
    images['ERGSIM_A'] = toggle_switch('ERG', 'SIM', True, PINK)
    images['ERGSIM_H'] = toggle_switch('ERG', 'SIM', True, '#EA4FA3')
    images['SIMERG_A'] = toggle_switch('ERG', 'SIM', False, PINK)
    images['SIMERG_H'] = toggle_switch('ERG', 'SIM', False, '#EA4FA3')
    images['HeartO'] = svg(GLYPHS['heartOutline']('#E53935'))
    images['HeartF'] = svg(GLYPHS['heartFilled']('#E53935'))
    images['Email'] = svg(GLYPHS['email'](A))

    # side menu: normal, hover and selected, each in a dark and a light variant
    dark = {'': '#E6E6E6', 'Hover': '#FFFFFF', 'Selected': PINK}
    light = {'': '#303030', 'Hover': '#000000', 'Selected': PINK}
    for prefix, glyph in (('Workouts', 'workouts'), ('Debug', 'debug')):
        for word in ('', 'Hover', 'Selected'):
            images[f'{prefix}{word}Dark'] = svg(GLYPHS[glyph](dark[word]))
            images[f'{prefix}{word}Light'] = svg(GLYPHS[glyph](light[word]))
    for prefix, glyph in (('DisplaySwitch', 'displaySwitch'), ('ZoomIn', 'zoomIn'), ('ZoomOut', 'zoomOut')):
        for word in ('', 'Hover'):
            images[f'{prefix}{word}Dark'] = svg(GLYPHS[glyph](dark[word]))
            images[f'{prefix}{word}Light'] = svg(GLYPHS[glyph](light[word]))
    for prefix, glyph in (('Fullscreen', 'fullscreen'), ('Split', 'split'), ('Microfon', 'micro'),
                          ('Alarm', 'alarm')):
        for mode, variant in (('Dark', dark), ('Light', light)):
            on = lambda c, g=glyph: GLYPHS[g](c)
            off = lambda c, g=glyph: GLYPHS[g](c) + stroke(c, SLASH)
            images[f'{prefix}On{mode}'] = svg(on(PINK))
            images[f'{prefix}OnHover{mode}'] = svg(on(variant['Hover']))
            images[f'{prefix}On{mode}Selected'] = svg(on('#FFFFFF' if mode == 'Dark' else PINK))
            images[f'{prefix}Off{mode}'] = svg(off(variant['']))
            images[f'{prefix}OffHover{mode}'] = svg(off(variant['Hover']))
            images[f'{prefix}Off{mode}Selected'] = svg(off('#FFFFFF' if mode == 'Dark' else PINK))
    # logos of the side menu
    word = ('<text x="70" y="43" font-family="Inter, sans-serif" font-size="30" font-weight="600" '
            'fill="{c}">Pedalzon</text>')
    mark = lambda c: (stroke(PINK, '<circle cx="32" cy="32" r="26"/>', 6) +
                      stroke(c, '<path d="M20 42 L28 30 L34 36 L44 20"/>', 5))
    images['LogoBigLight'] = svg(mark('#202020') + word.format(c='#202020'), 240, 64)
    images['LogoSmallDark'] = svg(mark('#FFFFFF'), 64, 64)
    images['LogoSmallLight'] = svg(mark('#202020'), 64, 64)
    return images


def main(argv):
    force = '--force' in argv
    args = [a for a in argv if a != '--force']
    folder = args[0] if args else os.path.join(os.path.dirname(__file__), '..', '..', 'resources', 'images')
    written = 0
    for name, body in sorted(build().items()):
        path = os.path.join(folder, name + '.svg')
        if os.path.exists(path) and not force:
            continue
        with open(path, 'w', encoding='utf-8') as f:
            f.write(body)
        written += 1
    print(f'{written} images written to {os.path.normpath(folder)}')


if __name__ == '__main__':
    main(sys.argv[1:])
