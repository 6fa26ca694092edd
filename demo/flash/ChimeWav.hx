import haxe.io.Bytes;
import sys.io.File;

// Writes the HUD's chime as a WAV file, run by the build through Haxe's own
// interpreter (haxe --run ChimeWav <out.wav>). The chime is embedded in the
// panel as an event sound: the player sounds those, while sound generated
// from script (SampleDataEvent) stays silent in it.
class ChimeWav {
    static inline var RATE = 44100;
    static inline var SAMPLES = 13230; // 0.3 s

    static function main() {
        var pcm = Bytes.alloc(SAMPLES * 2);
        for (i in 0...SAMPLES) {
            var t = i / RATE;
            // A bell: two partials dying away, with a short fade-in so it does not click.
            var v = Math.exp(-t * 12) * Math.min(1, t * 400)
                * (0.6 * Math.sin(2 * Math.PI * 880 * t) + 0.3 * Math.sin(2 * Math.PI * 1320 * t));
            pcm.setUInt16(i * 2, Std.int(v * 32767) & 0xFFFF);
        }
        var out = File.write(Sys.args()[0], true);
        out.writeString("RIFF");
        out.writeInt32(36 + pcm.length);
        out.writeString("WAVEfmt ");
        out.writeInt32(16);
        out.writeUInt16(1); // PCM
        out.writeUInt16(1); // mono
        out.writeInt32(RATE);
        out.writeInt32(RATE * 2);
        out.writeUInt16(2);
        out.writeUInt16(16);
        out.writeString("data");
        out.writeInt32(pcm.length);
        out.write(pcm);
        out.close();
    }
}
