// A sound server of the test's own with a null sink, as a user's desktop has a sound server:
// Firefox and WebKit play (and run their audio clocks) only through one.
import { spawn } from "node:child_process";
import { existsSync, mkdirSync } from "node:fs";
import { join } from "node:path";

const sleep = ms => new Promise(resolve => setTimeout(resolve, ms));

// PulseAudio in the folder given; its address for PULSE_SERVER, and stop() to end it.
export async function startSoundServer(folder) {
    mkdirSync(folder, { recursive: true });
    const socket = join(folder, "native");
    const server = spawn("pulseaudio", [
        "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit", "-n", "--use-pid-file=no", "--log-target=stderr",
        "--load=module-null-sink sink_name=lab", `--load=module-native-protocol-unix socket=${socket} auth-anonymous=1`,
    ], { env: { ...process.env, HOME: folder, XDG_RUNTIME_DIR: folder, XDG_CONFIG_HOME: folder }, stdio: "ignore" });
    const exited = new Promise(resolve => server.once("exit", resolve));
    for (let i = 0; i < 100 && !existsSync(socket) && server.exitCode === null; ++i) await sleep(50);
    if (!existsSync(socket)) {
        server.kill();
        throw new Error("pulseaudio did not start (Debian package pulseaudio)");
    }
    return { server: `unix:${socket}`, stop: async () => { server.kill(); await exited; } };
}
