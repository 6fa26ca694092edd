import flash.Lib;
import flash.events.Event;
import flash.events.ProgressEvent;
import flash.net.Socket;
import flash.utils.ByteArray;

// Times a socket as content sees it, for the socket benchmark page
// (tests/socket-bench.html). flashvars: host, port; mode=check: `rounds`
// round trips of "check" to a command server, written as the content of the
// day wrote commands, each timed to its reply; mode=echo: `rounds` messages
// of `size` bytes to a server that sends them back, each timed until all its
// bytes are back. The figures go to the page's quorvaneBench(result), a URL
// query; what happens on the way goes to quorvaneFlash("bench", what).
class SocketBench {
    static inline var MAX_ROUNDS = 1000;
    static inline var MAX_SIZE = 16 * 1024 * 1024;

    static var panel:Panel;
    static var socket:Socket;
    static var host:String;
    static var port:Int;
    static var mode:String;
    static var rounds:Int;
    static var size:Int;
    static var samples:Array<Int> = [];
    static var sent:Int;
    static var payload:ByteArray;
    static var received:Int;
    // Replies that were not "count:…": the server read the command as
    // something else (a player that writes it as UTF-8 gets an echo back).
    static var misread = 0;

    static function main() {
        var params:Dynamic = Lib.current.loaderInfo.parameters;
        host = params.host == null ? "127.0.0.1" : params.host;
        port = number(params.port, 0, 1, 65535);
        mode = params.mode == "echo" ? "echo" : "check";
        rounds = number(params.rounds, 20, 1, MAX_ROUNDS);
        size = number(params.size, 65536, 1, MAX_SIZE);
        panel = new Panel("bench", 320, 80, 0x34495E, 0x95A5A6, "套接字测速 · " + mode, 2);
        panel.setLine(0, host + ":" + port);
        panel.report("ready");
        if (port == 0) {
            panel.report("bench-error no port");
            return;
        }
        if (mode == "echo") {
            payload = new ByteArray();
            for (i in 0...size) payload.writeByte(expected(i));
        }
        socket = new Socket();
        Sockets.onError(socket, function(text) panel.report("socket-error " + text));
        socket.addEventListener(Event.CONNECT, function(_) {
            panel.report("connect");
            next();
        });
        socket.addEventListener(ProgressEvent.SOCKET_DATA, mode == "echo" ? onEcho : onReply);
        socket.addEventListener(Event.CLOSE, function(_) {
            if (samples.length < rounds) panel.report("close after " + samples.length);
        });
        Sockets.connect(socket, host, port, function(text) panel.report("socket-error " + text));
    }

    static function number(value:Dynamic, otherwise:Int, least:Int, most:Int):Int {
        var n:Null<Int> = value == null ? null : Std.parseInt(value);
        if (n == null) return otherwise;
        return n < least ? least : n > most ? most : n;
    }

    static function expected(i:Int):Int {
        return (i * 31 + 7) & 0xFF;
    }

    static function next() {
        panel.setLine(0, host + ":" + port + " · " + samples.length + "/" + rounds);
        sent = Lib.getTimer();
        if (mode == "echo") {
            received = 0;
            socket.writeBytes(payload);
            socket.flush();
        } else {
            Sockets.command(socket, "check");
        }
    }

    static function onReply(_) {
        var reply = socket.readMultiByte(socket.bytesAvailable, "gbk");
        var took = Lib.getTimer() - sent;
        if (!StringTools.startsWith(reply, "count:")) {
            if (misread++ == 0) panel.report("misread " + reply);
        }
        sample(took);
    }

    static function onEcho(_) {
        var chunk = new ByteArray();
        socket.readBytes(chunk);
        var took = Lib.getTimer() - sent;
        var length:Int = chunk.length;
        if (received + length > size) {
            fail("echo sent " + (received + length) + " bytes for " + size);
            return;
        }
        // The ends of each piece, where a shifted or re-encoded stream shows;
        // every byte would cost the player more than the road it measures.
        if (chunk[0] != expected(received) || chunk[length - 1] != expected(received + length - 1)) {
            fail("echo differs at " + received);
            return;
        }
        received += length;
        if (received == size) sample(took);
    }

    static function sample(took:Int) {
        samples.push(took);
        if (samples.length < rounds) {
            next();
            return;
        }
        socket.close();
        var sorted = samples.copy();
        sorted.sort(function(a, b) return a - b);
        var total = 0;
        for (s in samples) total += s;
        var mid = sorted.length >> 1;
        var median = sorted.length % 2 == 1 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
        var mean = total / samples.length;
        var result = "mode=" + mode + "&host=" + StringTools.urlEncode(host) + "&port=" + port
            + "&rounds=" + rounds + "&median_ms=" + median + "&mean_ms=" + fixed(mean)
            + "&min_ms=" + sorted[0] + "&max_ms=" + sorted[sorted.length - 1];
        if (mode == "check") result += "&misread=" + misread;
        var shown = "中位 " + median + " ms · 平均 " + fixed(mean) + " ms";
        if (mode == "echo") {
            // Bytes that went there and came back, per second of the whole run.
            var mbps = total > 0 ? fixed(rounds * size / (total / 1000) / 1e6) : "inf";
            result += "&size=" + size + "&mbps=" + mbps;
            shown += " · " + mbps + " MB/s";
        }
        result += "&samples_ms=" + samples.join(",");
        panel.setLine(0, host + ":" + port + " · " + rounds + "/" + rounds);
        panel.setLine(1, shown);
        if (flash.external.ExternalInterface.available)
            flash.external.ExternalInterface.call("quorvaneBench", result);
        panel.report("done");
    }

    static function fixed(value:Float):String {
        return Std.string(Math.round(value * 100) / 100);
    }

    static function fail(what:String) {
        socket.close();
        panel.setLine(1, what);
        panel.report("bench-error " + what);
    }
}
