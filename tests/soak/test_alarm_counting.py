"""How scripts/soak reads alarm starts and sounds back from the log store."""
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))

from soaklib import alarms, simclock  # noqa: E402

DUE = simclock.parse_iso("2026-12-08T16:35:00Z")


def start_line(due=DUE):
    return ("KS:TWEvent: Found newly triggered alarm <TWEvent: 0x1; key = 7; title = Soak T12; interact = 0; "
            "nextAlarm = %s>" % simclock.iso(due))


def decision(duration):
    return "KS:TWEvent: New alarm detected - scheduling reminder alarm, end = x, duration = %f" % duration


SCHEDULED = "KS:TWEvent: Scheduled reminder; interval = 60.000000; duration = 600.000000; wake = 0"
NEGATIVE = "KS:TWEvent: Negative duration - no alarm scheduled"


def sound(reason):
    return "KS:SystemSound: play\t/System/Library/Audio/UISounds/alarm.caf\t" + reason


def entries(lines):
    """(time, pid, message, line number) of (seconds after DUE, pid, message)."""
    return [(DUE + t, pid, msg, n) for n, (t, pid, msg) in enumerate(lines)]


class HeardTest(unittest.TestCase):
    def test_which_starts_rang(self):
        cases = [
            ("sounded by its own process",
             [(0, 1, start_line()), (0, 1, decision(600)), (0, 1, SCHEDULED), (60, 1, sound("repeating alarm"))],
             True),
            # The clock jumped a day past the alarm: the row turns active, nothing rings,
            # though the same process sounds other alarms later.
            ("found a day late, its reminder over",
             [(86400, 1, start_line()), (86400, 1, decision(-84411.3)), (86400, 1, NEGATIVE),
              (86500, 1, start_line(DUE + 86500)), (86500, 1, decision(600)), (86500, 1, SCHEDULED),
              (86560, 1, sound("repeating alarm"))],
             False),
            ("killed before its sound, the next host resumes it",
             [(0, 1, start_line()), (0, 1, decision(600)), (0, 1, SCHEDULED), (30, 2, sound("repeating alarm"))],
             True),
            ("killed before its sound, nothing after",
             [(0, 1, start_line()), (0, 1, decision(600)), (0, 1, SCHEDULED)],
             False),
        ]
        for name, lines, heard in cases:
            with self.subTest(name):
                starts, _ = alarms.rings(entries(lines))
                self.assertEqual(starts[0].heard, heard)

    def test_a_start_found_after_the_clock_jumped_past_it_is_no_double(self):
        lines = [(86400, 1, start_line()), (86400, 1, decision(-84411.3)), (86400, 1, NEGATIVE),
                 (19, 1, start_line()), (19, 1, decision(581)), (19, 1, SCHEDULED), (79, 1, sound("repeating alarm"))]
        starts, _ = alarms.rings(entries(lines))
        result = alarms.compare({("Soak T12", DUE)}, starts, tolerance=300)
        self.assertEqual((result["rang"], result["doubled"], result["late"]), (1, [], []))

    def test_a_first_sound_at_the_first_repetition_is_an_interval_late(self):
        cases = [
            ("played at its start", [(5, 1, sound("alarm")), (65, 1, sound("repeating alarm"))], []),
            ("first heard at a repetition", [(65, 1, sound("repeating alarm"))], [("Soak T12", DUE)]),
        ]
        for name, sounds, expected in cases:
            with self.subTest(name):
                lines = [(5, 1, start_line()), (5, 1, decision(595)), (5, 1, SCHEDULED)] + sounds
                starts, _ = alarms.rings(entries(lines))
                result = alarms.compare({("Soak T12", DUE)}, starts, tolerance=300)
                self.assertEqual(result["repetition_first"], expected)
                self.assertEqual(result["sound_late"], [])

    def test_a_first_sound_later_than_the_tolerance_is_late(self):
        lines = [(5, 1, start_line()), (5, 1, decision(595)), (5, 1, SCHEDULED), (400, 1, sound("alarm"))]
        starts, _ = alarms.rings(entries(lines))
        result = alarms.compare({("Soak T12", DUE)}, starts, tolerance=300)
        self.assertEqual([k for k, _ in result["sound_late"]], [("Soak T12", DUE)])


if __name__ == "__main__":
    unittest.main()
