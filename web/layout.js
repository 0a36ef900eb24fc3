// Where the picture and the page's controls go: the largest sharp 4:3 picture that fits, the
// controls beside it, under it or folded into one button over its corner, and full screen.
// The pure helpers are also tested under node.
var labLayout = (() => {
    "use strict";

    // A whole factor is taken when it is within this share of the largest one that fits.
    const WHOLE_FACTOR_SLACK = 0.04;

    // Device pixels per framebuffer pixel for the largest picture of width × height that fits
    // the room (CSS pixels): a whole factor where one comes within a few per cent, else the
    // fraction.
    function pictureScale(roomWidth, roomHeight, width, height, pixelRatio) {
        const ratio = pixelRatio > 0 ? pixelRatio : 1;
        const exact = Math.min((roomWidth * ratio) / width, (roomHeight * ratio) / height);
        if (!(exact > 0)) return 1;
        const whole = Math.floor(exact);
        return whole >= 1 && exact - whole <= exact * WHOLE_FACTOR_SLACK ? whole : exact;
    }

    // Where the page's controls go and how large the picture is: beside it or under it when
    // there is room, else over it (folded into one button); the key pad, which must not cover
    // the picture, takes its room from the picture instead.
    function arrange(view, picture, sideBox, belowBox, padShown, pixelRatio) {
        const ratio = pixelRatio > 0 ? pixelRatio : 1;
        const scaleIn = (w, h) => pictureScale(w, h, picture.width, picture.height, ratio);
        const full = scaleIn(view.width, view.height);
        const shownWidth = (picture.width * full) / ratio, shownHeight = (picture.height * full) / ratio;
        if (view.width - shownWidth >= sideBox.width) return { layout: "side", scale: full };
        if (view.height - shownHeight >= belowBox.height) return { layout: "below", scale: full };
        if (!padShown) return { layout: "over", scale: full };
        const beside = scaleIn(view.width - sideBox.width, view.height);
        const under = scaleIn(view.width, view.height - belowBox.height);
        return beside >= under ? { layout: "side", scale: beside } : { layout: "below", scale: under };
    }

    function start(page) {
        const { app, canvas, side, bar, menuButton } = page;
        const LAYOUT_CLASSES = { side: "side", below: "below", over: "over" };
        const setLayout = layout => { app.className = LAYOUT_CLASSES[layout] + (page.padShown ? " pad" : ""); };

        page.fit = () => {
            const ratio = window.devicePixelRatio || 1;
            const view = { width: window.innerWidth, height: window.innerHeight };
            const picture = { width: canvas.width, height: page.lab.shownHeight };
            setLayout("side");
            const sideBox = { width: side.offsetWidth, height: side.offsetHeight };
            setLayout("below");
            const belowBox = { width: side.offsetWidth, height: side.offsetHeight };
            const { layout, scale } = arrange(view, picture, sideBox, belowBox, page.padShown, ratio);
            setLayout(layout);
            // Where the buttons and the pad together are too tall, the buttons fold into one.
            if (layout === "over" || side.scrollHeight > side.clientHeight + 1 || side.offsetHeight > view.height) app.classList.add("fold");
            if (!app.classList.contains("fold")) {
                bar.classList.remove("open");
                menuButton.setAttribute("aria-expanded", "false");
            }
            // Whole device pixels, so that no column of the picture is sampled twice by rounding.
            canvas.style.width = Math.floor(picture.width * scale + 1e-6) / ratio + "px";
            canvas.style.height = Math.floor(picture.height * scale + 1e-6) / ratio + "px";
        };
        page.folded = () => app.classList.contains("fold");

        page.toggleFullscreen = () => {
            if (document.fullscreenElement) document.exitFullscreen();
            else if (document.documentElement.requestFullscreen) {
                // In full screen the page may also take keys the browser keeps otherwise.
                document.documentElement.requestFullscreen().then(() => {
                    if (navigator.keyboard && navigator.keyboard.lock) navigator.keyboard.lock().catch(() => {});
                }).catch(() => {});
            }
        };

        menuButton.addEventListener("click", () => {
            const open = bar.classList.toggle("open");
            menuButton.setAttribute("aria-expanded", String(open));
            if (!open) page.giveKeysBack();
        });
        document.getElementById("fullscreen").addEventListener("click", page.afterAction(page.toggleFullscreen));
        window.addEventListener("resize", page.fit);
        document.addEventListener("fullscreenchange", page.fit);
    }

    return { pictureScale, arrange, start };
})();
if (typeof module !== "undefined") module.exports = labLayout;
